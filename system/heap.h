// How the process's heap treats blocks of megabytes that are freed and soon
// asked for again, as a tool that lays pages out on many threads does with
// every page's canvas.
#pragma once

// From here on, freed blocks stay with the heap for the next that asks:
// large blocks come from the heap rather than from a mapping of their own, and
// the heap keeps what it frees instead of giving it back to the system. A
// mapping made and dropped for each page costs a page fault for every 4 KiB
// touched and, with several threads, a flush of every core's address cache.
// For a short-lived program that holds about as much as it frees.
void keep_freed_memory();
