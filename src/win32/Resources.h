#pragma once
// Identifiers of the dialog resources (TarvLibView.rc) and their controls.
// The resource script only places the controls; every text is set from the
// interface text table when a dialog opens.

// The main dialog, of a window class of its own (a dialog's, with the
// program's icon) by which a second start finds the running viewer whatever
// its title says, and the preview's control class.
#define IDD_MAIN 100
#define TARV_MAIN_CLASS "TarvLibViewMain"
#define TARV_PREVIEW_CLASS "TarvLibViewPreview"
#define IDC_FILE_LABEL 0
#define IDC_COPY 1
#define IDC_EXIT 2
#define IDC_BROWSE 101
#define IDC_LIBRARY 102
#define IDC_PARTS 103
#define IDC_PREVIEW 104
#define IDC_SETTINGS 105
#define IDC_MIRROR 106
// Beside the defined controls: the filter box and its count over the part
// list, the status line under everything.
#define IDC_FILTER 107
#define IDC_FILTER_COUNT 108
#define IDC_STATUS 109
// The system menu's usage entry.
#define IDM_USAGE 106

// The online library selection dialog.
#define IDD_LIBRARY 101
#define IDC_LIBRARY_LIST 101
#define IDC_SELECT 1
#define IDC_CANCEL 2
// The note over the list when the list may be incomplete.
#define IDC_LIBRARY_NOTE 102

// The picture settings dialog: swatches 101..107 (colour row 0..6) and 100
// (black, row 7: 108 is the fill list), layer boxes 10 * row + 110 + layer,
// the fill line and size lists, "決定" (1).
#define IDD_BITMAP 102
#define IDC_SWATCH0 101
#define IDC_SWATCH_BLACK 100
#define IDC_FILL_LIST 108
#define IDC_SIZE_LIST 109
#define IDC_LAYER_BASE 110
#define IDC_CONFIRM 1
// Labels, clear of the layer boxes' 111..186.
#define IDC_LAYERS_LABEL 200
#define IDC_COLOUR_LABEL 201
#define IDC_FILL_LABEL 202
#define IDC_SIZE_LABEL 203
#define IDC_NOTHING_LABEL 204
#define IDC_COLUMN1 191

// The progress window of a request: its text and Cancel.
#define IDD_PROGRESS 103
#define IDC_PROGRESS_TEXT 110
#define IDC_PROGRESS_CANCEL 2
#define IDC_PROGRESS_BAR 111

// The program's icon (the class icon of the main window).
#define IDI_PROGRAM 101
