// The editing state machine and the selection that the menus, the status panes and the sheet
// window read.
#pragma once
#include "parts/partrecords.h"

struct WireSegment;
struct JunctionDot;
struct NodeLabel;
struct TextObject;
struct GraphicShape;
struct PictureObject;

// Selection modes
constexpr int SELECT_OBJECT = 0;
constexpr int SELECT_GROUP = 1;
constexpr int SELECT_SUBCIRCUIT = 2;
constexpr int SELECT_AREA = 3;
constexpr int SELECT_ALL = 4;
constexpr int SELECT_NODE_NET = 5;

// The single selected object of each kind (object mode); the part is gSelectedPart.
struct SelectedObjects {
  WireSegment* wire;
  JunctionDot* junction;
  NodeLabel* label;
  TextObject* text;
  GraphicShape* graphic;
  PictureObject* picture;
};

extern int gEditState;        // -1 idle, else the running tool (see the sheet window)
extern int gSelectionMode;
extern int gSelectedCount;    // objects selected as a group, area, net or everything
extern SelectedObjects gSelectedObjects;
extern int gDisabledCount;    // disabled objects of the page

// The part prepared for placement and whether a placement runs (0 idle, 1 placing, 2 drawn).
extern PartRecord gPlacementPart;
extern int gPlacementActive;

// Counted node-label-pin parts of the document.
extern int gLabelPinPartCount;

// 1 when a single part, wire, junction, label, text, graphic or picture is selected.
int AnySingleObjectSelected();
