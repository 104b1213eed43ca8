#pragma once
// Reading and filling controls in the program's UTF-8; the conversion to the system's UTF-16
// happens here, at each call. The functions on items work on list boxes and combo boxes alike.
#include <windows.h>

#include <string>
#include <vector>

enum class TControlKind { Label, Button, CheckBox, Group, Edit, Memo, ComboBox, ListBox, ProgressBar, Other };

TControlKind KindOf(HWND control);

void SetControlText(HWND control, const std::string& text);
std::string ControlText(HWND control);
// A multi-line edit breaks its lines with CR LF; the program's texts with "\n".
void SetMemoText(HWND memo, const std::string& text);
std::string MemoText(HWND memo);
void SetMemoLines(HWND memo, const std::vector<std::string>& lines);

void SetChecked(HWND checkBox, bool checked);
bool Checked(HWND checkBox);

void SetItemsOf(HWND control, const std::vector<std::string>& items);
void InsertItemOf(HWND control, int row, const std::string& text);
void RemoveItemOf(HWND control, int row);
std::vector<int> SelectedRowsOf(HWND control);
// The current item; -1 for none.
int CurrentItem(HWND control);
void SetCurrentItem(HWND control, int row);
// An editable combo box's text becomes its chosen item's.
void SyncComboText(HWND combo);
