// Placeholder until the main dialog exists.
namespace tarv {
void mainDialogPlaceholder() {}
}
