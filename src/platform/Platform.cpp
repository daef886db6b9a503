// Placeholder until the platform layer exists.
namespace tarv {
void platformPlaceholder() {}
}
