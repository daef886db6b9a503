// The viewer's entry point. The main dialog comes with the Qt front end.
#include <cstdio>

int main() {
    std::puts("TarvLibView: the main dialog is not built yet; use tarvlib.");
    return 0;
}
