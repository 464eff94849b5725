// The framework's report list view with full-row selection and column texts shortened with "...",
// and its tree view: rows and items held by the view, item data per row or item, and the user's
// choices reported to the view's handlers (selections made by the program are not reported).
#pragma once
#include <memory>
#include <string>

#include "platform/framework.h"

// Column alignment of a report list.
#define LVCFMT_LEFT 0
#define LVCFMT_RIGHT 1
#define LVCFMT_CENTER 2

class CListViewEx : public CView {
 public:
  CListViewEx();
  ~CListViewEx() override;
  BOOL Create(CWnd* parent, UINT id, CDocument* document) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  int InsertColumn(int column, const char* heading, int format, int width);
  int GetColumnCount() const;
  int GetColumnWidth(int column) const;
  void SetColumnWidth(int column, int width);
  // Inserts a row before row (at the end when row is beyond the count); its index.
  int InsertItem(int row, const char* text, LPARAM data);
  void SetItemText(int row, int column, const char* text);
  std::string GetItemText(int row, int column) const;
  LPARAM GetItemData(int row) const;
  int GetItemCount() const;
  void DeleteAllItems();
  // The selected row, -1 none.
  int GetSelectedRow() const;
  // Selects (and focuses) a row, or clears the selection with -1; not reported to OnRowChosen.
  void SelectRow(int row);
  void EnsureVisible(int row);
  // The text a column of the given width shows: the whole text, or its start followed by "...".
  std::string FitTextToColumn(const std::string& text, int width, int offset) const;
  // What a column shows for a row as it is drawn now.
  std::string ShownText(int row, int column) const;
  // A row chosen by the user with the mouse or the keys (or by a test as the user).
  virtual void OnRowChosen(int /*row*/, bool /*doubleClick*/) {}
  // Chooses a row as a click of the user would.
  void ClickRow(int row, bool doubleClick = false);

  bool m_bFullRowSel = false;
  bool m_bClientWidthSel = true;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

class CTreeCtrlView : public CView {
 public:
  CTreeCtrlView();
  ~CTreeCtrlView() override;
  BOOL Create(CWnd* parent, UINT id, CDocument* document) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Items are numbered from 1 in insertion order; 0 is the root of the tree (no item).
  int InsertItem(const char* text, LPARAM data, int parent);
  void DeleteAllItems();
  void Expand(int item);
  bool IsExpanded(int item) const;
  void SelectItem(int item);  // 0 clears the selection; not reported to OnItemChosen
  int GetSelectedItem() const;
  LPARAM GetItemData(int item) const;
  std::string GetItemText(int item) const;
  int GetParentItem(int item) const;
  int GetCount() const;
  // An item selected by the user with the mouse or the keys (or by a test as the user).
  virtual void OnItemChosen(int /*item*/) {}
  void ClickItem(int item);
  void SetRedraw(bool on);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};
