/*
 * Holds the shared reader state; a reset assigns a freshly defaulted value.
 */
#include "reader/reader_state.h"

ReaderState reader_state;

void reset_reader_state() { reader_state = ReaderState{}; }
