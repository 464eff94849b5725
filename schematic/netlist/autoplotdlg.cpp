// The autoplot setup dialogs: up to 32 graphs, each with its plot type, X axis and plots, and
// the dialog of one plot's trace lines and Y axis.
#include "netlist/autoplotdlg.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/pages.h"
#include "core/strings.h"
#include "netlist/setup.h"
#include "netlist/setupfields.h"
#include "platform/winuser.h"

using namespace setupdlg;

// Runs two modal dialogs over the global autoplot setup. The autoplot dialog works on the live
// graph records: ShowGraph loads the graph at SEL into the controls and StoreGraph writes them
// back, so a store has to come before SEL changes. The plot dialog edits gPlotSetupCopy instead,
// and ShowPlotSetupDialog copies it back when the dialog ends with a nonzero result. Trace lists
// are held by pointer and pass from record to record, so adding, deleting and editing plots
// depends on which record owns a list at that moment.
GraphSetup* gCurrentGraph = nullptr;
PlotSetup* gCurrentPlotSetup = nullptr;
PlotSetup gPlotSetupCopy;

namespace {

// The position in this list is what ANLYS stores, so Transient is kept as 2 and a new entry
// belongs at the end.
const char* const kAnalyses[] = {"Any", "DC sweep", "Transient", "AC sweep", "Noise", "Distortion", "Fourier",
                                 "Other/Measure"};
// LOG holds the position in the same way: 0 for Auto up to 3 for Log-log.
const char* const kAxisScales[] = {"Auto", "X-log", "Y-log", "Log-log"};
// Carries the graph's type from ShowPlotSetupDialog to PlotProc, which ignores its LPARAM.
int gPlotDialogGraphType = 0;

void TrimTrailingBlanks(char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
}

// ---- Plot dialog -----------------------------------------------------------------------------

void EnablePlotAxisSide(HWND dialog, bool plotOne) {
  for (int id : {113, 111, 112}) Enable(dialog, id, plotOne);
}

// The automatic description: the Y label, else the trace lines each between blanks while the
// text is shorter than 64 characters.
void MakePlotDescription(PlotSetup& p) {
  std::string text;
  if (p.YLABEL[0] != '\0') {
    text = p.YLABEL;
  } else {
    // Lines v(1) and v(2) give " v(1) v(2) ". The length is tested before a line is added, so the
    // text can pass 64 and the copy below gets the field's size as its limit.
    text = " ";
    for (int i = 0; i < p.PLOTVARLIST.count && text.size() < 64; i++)
      text += std::string(p.PLOTVARLIST.items[i] != nullptr ? p.PLOTVARLIST.items[i] : "") + " ";
  }
  CopyText(p.DESCR, text.c_str(), sizeof p.DESCR);
}

// Builds a new trace list from the edit control, one entry per line, when the user has changed the
// text; otherwise the plot's present list stays. An empty control switches the plot off either
// way.
void ReadPlotTraces(HWND dialog, PlotSetup& p) {
  const int length = GetWindowTextLength(GetDlgItem(dialog, 102));
  std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
  GetDlgItemText(dialog, 102, text.data(), length + 1);
  if (length == 0) p.STATUS = 0;
  if (!Modified(dialog, 102)) return;
  SetupVarList lines{0, 0, nullptr};
  const char* c = text.data();
  bool ok = true;
  while (ok && *c != '\0') {
    const char* end = c;
    while (*end != '\0' && *end != '\r' && *end != '\n') end++;
    std::string line(c, static_cast<size_t>(end - c));
    if (line.size() > 255) line.resize(255);
    // Blank lines add nothing: v(1), an empty line and v(2) give two entries.
    if (!line.empty()) ok = AppendSetupVar(&lines, line.c_str()) != 0;
    c = end;
    while (*c == '\r' || *c == '\n') c++;
  }
  if (!ok) {
    FreeSetupVarList(&lines);
    p.STATUS = 0;
  }
  // The old lines may still be the edited plot's own: they go when the copy is stored back.
  p.PLOTVARLIST = lines;
}

INT_PTR PlotProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  PlotSetup& p = gPlotSetupCopy;
  switch (message) {
    case WM_INITDIALOG: {
      Check(dialog, 101, p.STATUS != 0);
      // An automatic description is not shown as if it were typed; with the field left empty, OK
      // builds it anew for an enabled plot.
      if (!p.IDESCR) p.DESCR[0] = '\0';
      SetDlgItemText(dialog, 104, p.DESCR);
      std::string traces;
      for (int i = 0; i < p.PLOTVARLIST.count; i++)
        traces += std::string(p.PLOTVARLIST.items[i] != nullptr ? p.PLOTVARLIST.items[i] : "") + "\r\n";
      SetDlgItemText(dialog, 102, traces.c_str());
      // The flag must be clear after the fill, so that Modified later reports the user's own
      // edits.
      SendDlgItemMessage(dialog, 102, EM_SETMODIFY, FALSE, 0);
      SendDlgItemMessage(dialog, 103, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Auto sort"));
      // Added after Auto sort, so the list index equals PLOT: 0 sorts automatically, 1 to 8 are
      // plot numbers.
      for (int i = 1; i <= 8; i++) {
        char number[4];
        std::snprintf(number, sizeof number, "%d", i);
        SendDlgItemMessage(dialog, 103, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(number));
      }
      SendDlgItemMessage(dialog, 103, CB_SETCURSEL, static_cast<WPARAM>(p.PLOT >= 0 && p.PLOT <= 8 ? p.PLOT : 0), 0);
      Enable(dialog, 103, gPlotDialogGraphType == 0);
      Check(dialog, p.YRIGHT ? 112 : 111, true);
      EnablePlotAxisSide(dialog, p.PLOT == 1);
      Check(dialog, 109, p.YLOG != 0);
      Check(dialog, 110, p.YSCALE == 0);
      ShowNumber(dialog, 106, p.YMIN);
      ShowNumber(dialog, 107, p.YMAX);
      ShowNumber(dialog, 108, p.YTICK);
      SetDlgItemText(dialog, 105, p.YLABEL);
      Focus(dialog, 102);
      // FALSE keeps the focus just set; TRUE would let Windows move it to the default control.
      return FALSE;
    }
    case WM_COMMAND: {
      if (HandleCancel(dialog, wParam)) return TRUE;
      const int id = LOWORD(wParam);
      if (id == 103) {
        const int sel = static_cast<int>(SendDlgItemMessage(dialog, 103, CB_GETCURSEL, 0, 0));
        // The combo box sends several notifications, so the stored PLOT tells whether the choice
        // really changed; a change puts the axis back to button 111.
        if (sel >= 0 && sel != p.PLOT) {
          EnablePlotAxisSide(dialog, sel == 1);
          CheckRadioButton(dialog, 111, 112, 111);
          p.PLOT = sel;
        }
        return TRUE;
      }
      if (id != IDOK) return FALSE;
      p.STATUS = Checked(dialog, 101) ? 1 : 0;
      // Clearing the description, or typing blanks, makes it automatic again through IDESCR 0.
      if (Modified(dialog, 104)) {
        ReadText(dialog, 104, p.DESCR, sizeof p.DESCR);
        TrimTrailingBlanks(p.DESCR);
        p.IDESCR = p.DESCR[0] != '\0' ? 1 : 0;
      }
      if (Modified(dialog, 105)) {
        ReadText(dialog, 105, p.YLABEL, sizeof p.YLABEL);
        TrimTrailingBlanks(p.YLABEL);
      }
      // Comes after the label and before the description, because MakePlotDescription uses the
      // label or, without one, the new traces.
      ReadPlotTraces(dialog, p);
      if (p.PLOTVARLIST.count == 0)
        p.STATUS = 0;
      else if (p.STATUS && !p.IDESCR)
        MakePlotDescription(p);
      const int sel = static_cast<int>(SendDlgItemMessage(dialog, 103, CB_GETCURSEL, 0, 0));
      if (sel >= 0) p.PLOT = sel;
      p.YRIGHT = Checked(dialog, 112) ? 1 : 0;
      p.YLOG = Checked(dialog, 109) ? 1 : 0;
      p.YSCALE = Checked(dialog, 110) ? 0 : 1;
      ReadNumber(dialog, 106, &p.YMIN);
      ReadNumber(dialog, 107, &p.YMAX);
      ReadNumber(dialog, 108, &p.YTICK);
      EndDialog(dialog, 1);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// ---- Autoplot dialog -------------------------------------------------------------------------

GraphSetup& Shown() { return gAutoplotSetup.graphs[gAutoplotSetup.SEL]; }

// Shows the X variable, analysis and scale for type 0, and blanks and disables them for the other
// types. The type is a parameter because a click on a radio button is not in the record until
// StoreGraph runs; going back to type 0 brings the record's values back.
void RefreshType(HWND dialog, int type) {
  GraphSetup& g = Shown();
  const bool automatic = type == 0;
  SetDlgItemText(dialog, 110, automatic ? g.XVAR : "");
  SendDlgItemMessage(dialog, 110, EM_SETMODIFY, FALSE, 0);
  SendDlgItemMessage(dialog, 124, CB_SETCURSEL, static_cast<WPARAM>(automatic ? g.ANLYS : 0), 0);
  SendDlgItemMessage(dialog, 109, CB_SETCURSEL, static_cast<WPARAM>(automatic ? g.LOG : 0), 0);
  for (int id : {110, 124, 109}) Enable(dialog, id, automatic);
  // DeleteGraph sets the count back to 0 after it has shown the emptied graph.
  if (gAutoplotSetup.NGRAPH == 0) gAutoplotSetup.NGRAPH = 1;
}

void FillPlotList(HWND dialog) {
  GraphSetup& g = Shown();
  SendDlgItemMessage(dialog, 116, LB_RESETCONTENT, 0, 0);
  // Lines go in by plot index, because the handler for list 116 uses the list position as an index
  // into plots.
  for (int i = 0; i < g.NPLOT; i++) {
    const PlotSetup& p = g.plots[i];
    char number[16] = "";
    if (p.PLOT != 0) std::snprintf(number, sizeof number, "#%d", p.PLOT);
    char line[128];
    // An enabled plot with PLOT 2 and description Gain reads "+#2: Gain"; a disabled one with PLOT
    // 0 reads "-: Gain".
    std::snprintf(line, sizeof line, "%c%s: %s", p.STATUS ? '+' : '-', number, p.DESCR);
    SendDlgItemMessage(dialog, 116, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
  }
  gCurrentPlotSetup = nullptr;
  if (g.NPLOT > 0) {
    if (g.selectedPlot < 0 || g.selectedPlot >= g.NPLOT) g.selectedPlot = 0;
    SendDlgItemMessage(dialog, 116, LB_SETCURSEL, static_cast<WPARAM>(g.selectedPlot), 0);
    gCurrentPlotSetup = &g.plots[g.selectedPlot];
  }
}

void EnableGraphButtons(HWND dialog) {
  const GraphSetup& g = Shown();
  Enable(dialog, 118, g.NPLOT > 0);
  Enable(dialog, 119, g.NPLOT > 0);
  // At SEL 1 of 3 graphs both buttons work; SEL 0 turns off 112 and SEL 2 turns off 113.
  Enable(dialog, 112, gAutoplotSetup.SEL > 0);
  Enable(dialog, 113, gAutoplotSetup.SEL + 1 < gAutoplotSetup.NGRAPH);
  Enable(dialog, 114, gAutoplotSetup.NGRAPH != 0);
}

void ShowGraph(HWND dialog) {
  GraphSetup& g = Shown();
  gCurrentGraph = &g;
  char text[48];
  std::snprintf(text, sizeof text, "Enable autoplot setup #%d", gAutoplotSetup.SEL + 1);
  SetDlgItemText(dialog, 101, text);
  Check(dialog, 101, g.STATUS != 0);
  const int type = g.TYPE >= 0 && g.TYPE <= 6 ? g.TYPE : 0;
  CheckRadioButton(dialog, 130, 136, 130 + type);
  // Must come before EnableGraphButtons, which reads the NGRAPH that this call can raise from 0 to
  // 1.
  RefreshType(dialog, type);
  SetDlgItemText(dialog, 123, g.XLABEL);
  SendDlgItemMessage(dialog, 123, EM_SETMODIFY, FALSE, 0);
  Check(dialog, 120, g.XSCALE == 0);
  ShowNumber(dialog, 125, g.XMIN);
  ShowNumber(dialog, 121, g.XMAX);
  ShowNumber(dialog, 122, g.XTICK);
  FillPlotList(dialog);
  EnableGraphButtons(dialog);
  Focus(dialog, g.NPLOT > 0 ? IDOK : 117);
}

void StoreGraph(HWND dialog) {
  GraphSetup& g = Shown();
  g.STATUS = Checked(dialog, 101) ? 1 : 0;
  g.TYPE = 0;
  for (int i = 0; i <= 6; i++)
    if (Checked(dialog, 130 + i)) g.TYPE = i;
  g.ANLYS = 0;
  g.LOG = 0;
  // The other types have no X variable, analysis or scale, so old values are dropped rather than
  // left in the record.
  if (g.TYPE == 0) {
    ReadText(dialog, 110, g.XVAR, sizeof g.XVAR);
    const int analysis = static_cast<int>(SendDlgItemMessage(dialog, 124, CB_GETCURSEL, 0, 0));
    const int scale = static_cast<int>(SendDlgItemMessage(dialog, 109, CB_GETCURSEL, 0, 0));
    g.ANLYS = analysis > 0 ? analysis : 0;
    g.LOG = scale > 0 ? scale : 0;
  } else {
    g.XVAR[0] = '\0';
  }
  g.XSCALE = Checked(dialog, 120) ? 0 : 1;
  ReadNumber(dialog, 125, &g.XMIN);
  ReadNumber(dialog, 121, &g.XMAX);
  ReadNumber(dialog, 122, &g.XTICK);
  ReadText(dialog, 123, g.XLABEL, sizeof g.XLABEL);
  // Counts the graph when it sits just past the end, as with SEL 0 and NGRAPH 0, which becomes 1.
  if (gAutoplotSetup.NGRAPH == gAutoplotSetup.SEL) gAutoplotSetup.NGRAPH = gAutoplotSetup.SEL + 1;
  gDocumentModified++;
}

void NewGraph(HWND dialog) {
  StoreGraph(dialog);
  if (gAutoplotSetup.NGRAPH + 1 > MAX_AUTOPLOT_GRAPHS) {
    ShowInfoMessage("Number of autoplot setups exceed maximum allowed");
    return;
  }
  // The new graph takes the first slot past the end: with 3 in use it gets SEL 3 and shows as #4.
  gAutoplotSetup.SEL = gAutoplotSetup.NGRAPH;
  gAutoplotSetup.NGRAPH++;
  ResetGraphSetup(&Shown());
  Shown().STATUS = 1;
  ShowGraph(dialog);
}

void DeleteGraph(HWND dialog) {
  AutoplotSetup& a = gAutoplotSetup;
  if (a.NGRAPH == 0 || AskQuestion(1, "Are you sure you want to delete autoplot setup?") != 1) return;
  const bool only = a.NGRAPH < 2;
  if (only) {
    ResetGraphSetup(&a.graphs[0]);
  } else {
    // The deleted graph's plots go with it; the graphs after it move down one place.
    GraphSetup removed = a.graphs[a.SEL];
    for (int i = 0; i < removed.NPLOT && i < removed.plotCapacity; i++) ClearPlotSetup(&removed.plots[i]);
    FreeIfNotNull(removed.plots);
    for (int g = a.SEL; g + 1 < a.NGRAPH; g++) a.graphs[g] = a.graphs[g + 1];
    GraphSetup& last = a.graphs[a.NGRAPH - 1];
    // After the shift the last slot still points at the array its neighbour now owns, or at the
    // freed one. It must let go before the reset, which would otherwise clear those plots.
    last.plots = nullptr;
    last.plotCapacity = 0;
    last.NPLOT = 0;
    ResetGraphSetup(&last);
    // Reserving 12 gives 16 places, the same as DEFAULT_GRAPH_PLOTS at start-up.
    if (!ReserveGraphPlots(&last, 12)) ShowErrorMessage(0, "Cannot initialize autoplot setup");
  }
  if (a.NGRAPH > 0) a.NGRAPH--;
  // Deleting the last of three, SEL 2, leaves two graphs and moves to SEL 1.
  if (a.SEL >= a.NGRAPH && a.SEL > 0) a.SEL--;
  ShowGraph(dialog);
  // Showing counts a shown graph as in use; the only graph deleted leaves none.
  if (only) {
    a.NGRAPH = 0;
    EnableGraphButtons(dialog);
  }
}

void RefreshPlots(HWND dialog) {
  FillPlotList(dialog);
  EnableGraphButtons(dialog);
}

void AddPlot(HWND dialog) {
  if (gAutoplotSetup.NGRAPH == 0) gAutoplotSetup.NGRAPH = 1;
  GraphSetup& g = Shown();
  // The new plot is prepared in the slot just past the count, which may need a larger array, and
  // is counted after OK.
  if (!ReserveGraphPlots(&g, g.NPLOT + 1)) return;
  g.selectedPlot = g.NPLOT;
  InitPlotSetup(&g.plots[g.NPLOT]);
  if (ShowPlotSetupDialog(dialog, &g.plots[g.NPLOT], g.TYPE) >= 1) {
    g.NPLOT++;
    RefreshPlots(dialog);
  } else {
    ClearPlotSetup(&g.plots[g.NPLOT]);
    g.selectedPlot = g.NPLOT > 0 ? g.NPLOT - 1 : 0;
  }
}

void DeletePlot(HWND dialog) {
  GraphSetup& g = Shown();
  if (g.NPLOT == 0 || AskQuestion(1, "Are you sure you want to delete plot?") != 1) return;
  const int sel = g.selectedPlot >= 0 && g.selectedPlot < g.NPLOT ? g.selectedPlot : 0;
  ClearPlotSetup(&g.plots[sel]);
  for (int i = sel; i + 1 < g.NPLOT; i++) g.plots[i] = g.plots[i + 1];
  // InitPlotSetup and not ClearPlotSetup: the last slot's trace list now belongs to the plot
  // before it, or was freed above when the last plot was the one deleted.
  InitPlotSetup(&g.plots[g.NPLOT - 1]);
  g.NPLOT--;
  // The plot before the deleted one is selected next: 3 gives 2, and 0 stays 0.
  g.selectedPlot = sel > 0 ? sel - 1 : 0;
  RefreshPlots(dialog);
}

INT_PTR AutoplotProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      for (const char* text : kAnalyses) SendDlgItemMessage(dialog, 124, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      for (const char* text : kAxisScales) SendDlgItemMessage(dialog, 109, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      // Shown indexes the graphs with SEL unchecked, so it is put in range here.
      if (gAutoplotSetup.SEL < 0 || gAutoplotSetup.SEL >= MAX_AUTOPLOT_GRAPHS) gAutoplotSetup.SEL = 0;
      ShowGraph(dialog);
      return FALSE;
    case WM_COMMAND: {
      if (HandleCancel(dialog, wParam)) return TRUE;
      const int id = LOWORD(wParam);
      if (id >= 130 && id <= 136) {
        RefreshType(dialog, id - 130);
        return TRUE;
      }
      switch (id) {
        case IDOK:
          StoreGraph(dialog);
          EndDialog(dialog, 1);
          return TRUE;
        case 111:
          NewGraph(dialog);
          return TRUE;
        case 112:
          if (gAutoplotSetup.SEL > 0) {
            StoreGraph(dialog);
            gAutoplotSetup.SEL--;
            ShowGraph(dialog);
          }
          return TRUE;
        case 113:
          if (gAutoplotSetup.SEL < gAutoplotSetup.NGRAPH - 1) {
            StoreGraph(dialog);
            gAutoplotSetup.SEL++;
            ShowGraph(dialog);
          }
          return TRUE;
        case 114:
          DeleteGraph(dialog);
          return TRUE;
        case 116:
          if (HIWORD(wParam) == LBN_SELCHANGE) {
            gCurrentPlotSetup = nullptr;
            const int sel = static_cast<int>(SendDlgItemMessage(dialog, 116, LB_GETCURSEL, 0, 0));
            GraphSetup& g = Shown();
            if (sel >= 0 && sel < g.NPLOT) {
              g.selectedPlot = sel;
              gCurrentPlotSetup = &g.plots[sel];
            }
          }
          return TRUE;
        case 117:
          AddPlot(dialog);
          return TRUE;
        case 118:
          if (Shown().NPLOT > 0 && gCurrentPlotSetup != nullptr) {
            ShowPlotSetupDialog(dialog, gCurrentPlotSetup, Shown().TYPE);
            FillPlotList(dialog);
            Focus(dialog, IDOK);
          }
          return TRUE;
        case 119:
          DeletePlot(dialog);
          return TRUE;
        default:
          return FALSE;
      }
    }
    default:
      (void)lParam;
      return FALSE;
  }
}

}  // namespace

int ShowAutoplotSetupDialog(HWND owner) {
  // The first graph's array stands for the whole setup: without it InitAutoplotSetup has not run
  // or got no memory.
  if (gAutoplotSetup.graphs[0].plots == nullptr) {
    ShowErrorMessage(0, "Cannot setup autoplot - memory not allocated");
    gAutoplotSetup.STATUS = -1;
    return 0;
  }
  const int result = static_cast<int>(setupdlg::Run(owner, "AUTOPLOT_DLG", AutoplotProc));
  if (result && gAutoplotSetup.STATUS < 0) gAutoplotSetup.STATUS = 0;
  gCurrentGraph = nullptr;
  gCurrentPlotSetup = nullptr;
  return result;
}

int ShowPlotSetupDialog(HWND owner, PlotSetup* plot, int graphType) {
  if (plot == nullptr) return -1;
  // A plain copy, so both records point at the same trace list. Cancel leaves the plot as it was,
  // because an edited list is built anew on OK.
  gPlotSetupCopy = *plot;
  gPlotDialogGraphType = graphType;
  const int result = static_cast<int>(setupdlg::Run(owner, "PLOT_SETUP_DLG", PlotProc));
  if (result) {
    // The copy's trace list replaced the plot's own when the lines were edited.
    if (gPlotSetupCopy.PLOTVARLIST.items != plot->PLOTVARLIST.items) FreeSetupVarList(&plot->PLOTVARLIST);
    *plot = gPlotSetupCopy;
  }
  return result;
}
