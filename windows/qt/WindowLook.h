#pragma once
// Small pieces of look shared by the windows.
class QWidget;

// A fixed-size dialog with only the close box in its title bar.
void SetFixedDialogFlags(QWidget* window);
// Centres the window on the screen it is on (or the primary screen).
void CenterOnScreen(QWidget* window);
