#pragma once
// Edit fields that the program moves the focus into show their text
// selected, so that what the user types next replaces it (a proposed
// quantity "1", a proposed unit value, the date a form opens with, a refused
// entry).  A click places the cursor as usual; Tab already selects by
// itself; a field that gets the focus back when its window does (after a
// message box) keeps its cursor.  Installed once on the application by the
// program and by the tests' main().

namespace entrada {

void instalaSelecaoAoEntrar();

} // namespace entrada
