#pragma once
// The named widgets the windows are built from, one look for all of them. The object names
// are what the window tests find the widgets by.
#include <QSize>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;
class QString;
class QWidget;

// At least the designed size, so that a larger font widens the button instead of clipping
// it; never the dialog's default just because it has the focus.
QPushButton* MakeButton(const QString& caption, const char* name, QSize minimum, QWidget* parent);
// The same, kept at that size by the layout.
QPushButton* MakeFixedButton(const QString& caption, const char* name, QSize minimum, QWidget* parent);

// Line edits and combo boxes get a fixed width when one is given; 0 leaves it to the layout.
QLineEdit* MakeLineEdit(const char* name, QWidget* parent, int fixedWidth = 0);
QLineEdit* MakePasswordEdit(const char* name, QWidget* parent, int fixedWidth = 0);
// A box the user may type into; what is typed is never added to the list.
QComboBox* MakeEditableComboBox(const char* name, const QStringList& items, QWidget* parent, int fixedWidth = 0);
