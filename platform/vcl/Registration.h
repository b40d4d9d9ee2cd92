// The class library's own controls, made known by class name to the layout reader
// (Classes.h): TLabel, TButton, TBitBtn, TEdit, TListBox, TComboBox, TCheckBox. A program
// calls this once before it reads a layout that names them.
#pragma once

void RegisterStandardControls();
