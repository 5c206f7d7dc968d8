// The reader's entry: runs in the current folder and takes no options.
#include "reader/startup.h"

namespace {
// Stands for the program instance: only its address is used, to match the window class.
const char program_instance = 0;
}  // namespace

int main() { return run_reader(&program_instance); }
