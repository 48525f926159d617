#pragma once

#include <cstddef>

namespace tavrin
{
// The separation model compiled into the deliverable: its bytes, which live for the whole process and
// are never copied or freed, and their count. The definitions come from the embedded-model object
// library the program links (the shipped model, or a stand-in for tests).
const char* getEmbeddedModelData();
size_t getEmbeddedModelSize();
} // namespace tavrin
