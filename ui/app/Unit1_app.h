#pragma once
// The program's objects, created once in a fixed order and kept for the run.

// Creates Global, the main window and the links in their order (the splash is shown
// and painted at once); from then on each dialog is made when first used. The caller
// shows Form1.
void CreateApplicationObjects();
// Releases the dialogs made and then the rest in reverse order (tests create and
// release them per case).
void DestroyApplicationObjects();

// False, after telling the operator, when the program folder's name holds characters
// that the program's paths (Windows-1252) cannot: none of its files could be named.
bool CheckProgramFolder();
