#pragma once
// Rules of the "Image" page without widgets. A page picture is the editor's
// picture as a 24-bit bitmap in the panel's two colours (lit and unlit); an
// image file is a 1-bit bitmap whose black dots are lit. Colours are Windows
// colour values.
#include <cstdint>
#include <string>
#include <vector>

#include "Bitmap.h"

// The image file (1 bit a dot) of a page picture: a dot of exactly the lit colour
// becomes black and any other white; reversed, the other way round. An empty
// bitmap for a picture without dots.
TBitmap PictureToFileBitmap(const TBitmap& picture, bool reverse, TColor lit);
// A page picture of the wall's size from an image file: exactly black dots lit,
// every other dot (also one beyond the file) unlit when replacing, left as the
// current picture has it otherwise. Without a source the picture is all unlit;
// without a current picture (or where it does not reach) dots start unlit.
TBitmap FileBitmapToPicture(const TBitmap* current, const TBitmap* source, bool replace, int wallWidth,
                            int wallHeight, TColor lit, TColor unlit);
// Every dot that is neither lit nor unlit becomes lit (text drawn in shades).
void SnapToPanelColours(TBitmap& picture, TColor lit, TColor unlit);
// Lit dots become unlit, every other dot lit.
void ReversePanelColours(TBitmap& picture, TColor lit, TColor unlit);
// What a new image file holds: the wall's size, 1 bit a dot, every dot unlit (white).
TBitmap BlankImageFile(int wallWidth, int wallHeight);

// The dots of a 1-bit bitmap already prepared for the panel as the file slots take
// them (slot 0 a picture, slot 2 after a live step's header): its bitmap file
// without the 62 bytes of headers and colour table.
std::vector<uint8_t> SlotPayload(const TBitmap& prepared);
// Where a picture goes to be centred on the wall (rounding toward zero; negative
// when the picture is larger).
int CentredOffset(int wallSize, int pictureSize);

// What the image list shows for a path: the file name without folder and extension.
std::string ImageListName(const std::string& path);
// The row to show after deleting a row: the one before it, or row 0.
int RowAfterDelete(int deletedRow);
// The font size the size box gives: the typed number when it is all digits and 1 to 48, else 8.
int FontSizeFromText(const std::string& text);
// The pen size the page keeps for a tool: the eraser and the brush never draw with 1.
int PenSizeForTool(int tool, int value);
// The help line for a tool.
std::string ToolHelpText(int tool);

// The option tool bar shown beside the image editor's tools for its current tool:
// 0 zoom, 12 text, 1 selection; any other tool the pen sizes.
enum class OptionToolBar { PenSizes, Zoom, Font, Dropper };
OptionToolBar OptionToolBarFor(int tool);

