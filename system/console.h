// The console or terminal a program was started from.
#pragma once

// A program without a console of its own (a Windows GUI program) writes its
// standard output and error to the console it was started from, if any;
// nothing elsewhere.
void use_parent_console();

// Whether standard error goes to a terminal (a person watches it).
bool standard_error_is_terminal();
