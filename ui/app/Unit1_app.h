#pragma once
// The program's objects, created once in a fixed order and kept for the run.

// Creates Global, the main window, the dialogs and the links in their order
// (the splash is shown and painted at once). The caller shows Form1.
void CreateApplicationObjects();
// Releases them in reverse order (tests create and release them per case).
void DestroyApplicationObjects();
