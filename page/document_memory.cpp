/*
 * Passes a Document's heap allocation and release straight to the global operators.
 */
#include <new>

#include "page/document.h"

void* Document::operator new(size_t size) { return ::operator new(size); }

void Document::operator delete(void* block, size_t) { ::operator delete(block); }
