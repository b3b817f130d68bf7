#pragma once
// Write access to the process-wide job state for the engine's own units
// (the print run and the saved prints).  Everyone else reads it through
// TTextPrint's static accessors.

#include "recordbuffer.h"

namespace textprint {

RecordBuffer& mutableBuffer();
int& currentPage();
int& firstPrintPage();
int& lastPrintPage();
int& printCopies();
bool& cancelFlag();      // set by the progress form
bool& previewShowing();

} // namespace textprint
