// World files: the six-number text beside an image or a grid that places it on the ground.
//
// The numbers, one a line, are A (the width of a pixel), D and B (rotation terms, 0 for a north-up
// raster), E (the height of a pixel, negative when rows run south), C and F (x and y of the CENTRE of
// the upper-left pixel): the centre of pixel column i, row j from the top lies at x = A i + B j + C,
// y = D i + E j + F. The library writes its world files so (a BMP's ".bpw", a BIL's ".blw"), as GIS
// programs (GDAL among them) read and write them.
//
// A corner taken from a world file is a sum of numbers written in decimals, and a writer that rounds
// them leaves a corner meant to be whole a little off it (-179.99999995 for -180): SnapToWhole takes
// such a value as the whole number it was meant to be, within the precision the file was written with.
#pragma once

#include <afx/afx.h>

#include <cstddef>
#include <string>

struct tagWorldFile {
    double v[6];  // A, D, B, E, C, F, as the file gives them
    // How far each number may lie from the value its writer meant: half a unit in its last written digit
    // when that digit is the sixth decimal or a later one (what writers that round print: "%f",
    // "%.10f"), else 0 (a number written in full, such as "30" or "0.5", is taken as it is).
    double slack[6];
};

// The slack (as above) of the number written in [begin, end) ("C" number form).
double WrittenSlack(const char* begin, const char* end);

// The first six numbers of text (any white space between them): true, or false when it holds fewer.
bool ParseWorldFile(const char* text, size_t length, tagWorldFile& out);

// Reads the world file at path (GBK): 1 read; 0 when it cannot be opened; -1 when it holds fewer than
// six numbers.
int ReadWorldFile(const CString& path, tagWorldFile& out);

// The world file beside an image, looked for in GDAL's order: the image's path with the first and last
// letters of its extension and "w" (".bpw" for ".bmp", ".tfw" for ".tif" and ".tiff"), then its
// extension and "w" (".bmpw", ".tifw", ".tiffw"), then ".wld"; each name as it is, else the one name in its folder that differs from it only in case. ""
// when there is none (or the image has no extension of two letters or more).
CString FindWorldFile(const CString& imagePath);

// The slack of an edge that lies cells pixels (a signed, possibly fractional count) from a pixel centre
// of the world file: x = v[centre] + cells * v[step]. The written slack of both numbers, and a few units
// in the last place of the arithmetic that reads and adds them.
double EdgeSlack(const tagWorldFile& wf, int centre, int step, double cells);

// v, or the whole number nearest to it when v lies within slack of it (both in the same unit).
double SnapToWhole(double v, double slack);

// What a coordinate system's text says of the coordinates it describes: WKT of either generation, or
// the older "Projection GEOGRAPHIC" form of a ".prj". A projected system names its geographic base inside
// it, so a projection decides.
enum class CrsKind { kUnknown, kGeographic, kProjected };
CrsKind ClassifyCrsText(const std::string& text);

// What the files beside an image say of its coordinates: the ".prj" of its name (its extension
// replaced), else GDAL's ".aux.xml" after its whole name (the system GDAL keeps there for a format that
// holds none), each as it is or with its name in another case; kUnknown when neither names one.
CrsKind ReadCrsBeside(const CString& imagePath);
