// How much of the processor the calling thread gets beside the others.
#pragma once

// Lowers the calling thread's priority by `steps` of the system's niceness
// (threads it starts take it); nothing when the system refuses.
void lower_thread_priority(int steps);
