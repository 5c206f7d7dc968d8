/*
 * Takes an IssueRenderer's memory from the global heap and returns it there.
 */
#include <new>

#include "checker/issue_render.h"

void* IssueRenderer::operator new(size_t size) { return ::operator new(size); }

void IssueRenderer::operator delete(void* block, size_t) { ::operator delete(block); }
