// The program's main form as main() makes it: the controls registered, the application
// started, the form created and shown, and its window exposed.
#pragma once

void ShowMainForm(int& argc, char** argv);
