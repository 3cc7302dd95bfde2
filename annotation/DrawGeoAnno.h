// DrawGeoAnno: the one function through which annotation text is drawn, measured, hit-tested or
// converted, whatever asks for it (the annotation object's own drawing, the labellers, the conversions,
// the style previews). The record's output mode says which (AnnoTextDraw.h).
#pragma once

#include "annotation/GeoAnnoRecord.h"

#include <afx/afx.h>

class CDC;
class GEOVIEW;

// Draws one annotation record: a char width or height below 1 first becomes 1 (in the record). Position
// types 0, 1 and 3: the whole-text frame or background (with the spacing), then the rows, or for
// formatted text DrawGeoFormatAnno (FormatText.h). Position type 2: the background (no spacing), then the text inside the box
// with the margins. Any other position type (5, 6, negative ...) draws nothing.
// The DC may be NULL when the output mode asks for a computation only. The record may be changed (sizes,
// the last row's values, the output fields): callers hand over a copy they do not need afterwards.
void DrawGeoAnno(CDC* pDC, UINT scale, UINT scale2, CPoint origin, CPoint offset, const GEOVIEW& style,
                 GEOANNO& anno, RECT* pClip, int highlight, tagGEORECT* pMargins, tagGEOFORMAT* pFormat,
                 int nWord8, int scaleWidths);

// TRUE when nothing DrawGeoAnno would draw of the record can reach the DC's clip box, judged from bounds
// that surely hold its ink: a disc about the rotation centre whose radius is the anchor's distance plus
// every row's width, every row's height, the halo and the frame line summed in record units, then mapped
// to the device with some pixels more. Then the caller may leave the record undrawn: the DC's text
// alignment, background mode and text colour are set as drawing it would leave them, and nothing else
// happens. FALSE (judge nothing, draw as usual) for a NULL DC, a highlight, any output mode but 0,
// formatted, echelon, both-sides aligned, slanted or shouldered text, position types other than 0, 1
// and 3, a translated map, a DC with a mapping mode or world transform, an empty or failed clip box,
// and sizes too large to judge safely. The record is not changed.
BOOL SkipAnnoOutsideView(CDC* pDC, UINT scale, UINT scale2, CPoint origin, CPoint offset, const GEOVIEW& style,
                         const GEOANNO& anno, int highlight);
