/*
 * Creates buttons, line edits and combo boxes that already carry their object name and size, and
 * leaves their deletion to the Qt parent.
 */
#include "windows/qt/WidgetFactories.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

QPushButton* MakeButton(const QString& caption, const char* name, QSize minimum, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setMinimumSize(minimum);
  button->setAutoDefault(false);
  return button;
}

QPushButton* MakeFixedButton(const QString& caption, const char* name, QSize minimum, QWidget* parent) {
  QPushButton* button = MakeButton(caption, name, minimum, parent);
  // Fixed holds the button to its size hint, raised to the minimum where that is larger, so a long
  // caption still widens it.
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return button;
}

QLineEdit* MakeLineEdit(const char* name, QWidget* parent, int fixedWidth) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  // A fixed width of 0 would collapse the field, so 0 and negative values set nothing.
  if (fixedWidth > 0) edit->setFixedWidth(fixedWidth);
  return edit;
}

QLineEdit* MakePasswordEdit(const char* name, QWidget* parent, int fixedWidth) {
  QLineEdit* edit = MakeLineEdit(name, parent, fixedWidth);
  edit->setEchoMode(QLineEdit::Password);
  return edit;
}

QComboBox* MakeEditableComboBox(const char* name, const QStringList& items, QWidget* parent, int fixedWidth) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->addItems(items);
  if (fixedWidth > 0) combo->setFixedWidth(fixedWidth);
  return combo;
}
