// The viewer's entry point.
#include "app/Startup.h"

int main(int argc, char** argv) { return tarv::runViewer(argc, argv); }
