// What the array_spellings hosts do, with the array spelling each is written to: class breaks and
// colours through a classification parameter, row colours through a colour list, the points of a
// mosaic seam, a text's character positions, and line labelling by a list of lines. Each step prints
// what it got; any wrong answer ends the run with 1.
//
// Spelling::Array<T> is the host's own way of writing an array of T: CArray<T>, CArray<T, T> or
// CArray<T, T&>, one type for the library.
#pragma once

#include <annotation/AnnoCharPositions.h>
#include <annotation/AutoLabelLine.h>
#include <annotation/GeoAnno.h>
#include <core/CorvaneModule.h>
#include <core/GeoView.h>
#include <raster/GeoMosaicPLine.h>
#include <terrain/GeoClassificationParameter.h>
#include <ui/ColorListCtrl.h>
#include <vector/GeoPLine.h>

#include <cstdio>

namespace array_spellings {

template <class Spelling>
int Run() {
    CWinApp app("array_spellings");
    const char* form = Spelling::kName;
    bool ok = true;

    // Class breaks and their colours, in and out of a classification parameter.
    typename Spelling::template Array<double> thresholds, thresholdsBack;
    typename Spelling::template Array<DWORD> colors, colorsBack;
    thresholds.Add(100.0);
    thresholds.Add(250.5);
    colors.Add(0x00FF00);
    colors.Add(0x00FFFF);
    colors.Add(0x0000FF);
    CGeoClassificationParameter p;
    ok &= p.SetArrange(0.0, 1000.0) == 1 && p.SetThresholdArray(thresholds) == 1 && p.SetColorArray(colors) == 1;
    p.GetThresholdArray(thresholdsBack);
    p.GetColorArray(colorsBack);
    ok &= thresholdsBack.GetSize() == 2 && thresholdsBack[1] == 250.5 && colorsBack.GetSize() == 3 &&
          p.GetColor(300.0) == 0x0000FF;
    std::printf("%s: classes %d, breaks %g %g, colour of 300 %06x\n", form, colorsBack.GetSize(), thresholdsBack[0],
                thresholdsBack[1], static_cast<unsigned>(p.GetColor(300.0)));

    // Row colours of a colour list.
    CColorListCtrl list;
    typename Spelling::template Array<DWORD> rows;
    ok &= list.SetRowColors(colors) == 1 && list.GetRowColors(rows) == 3 && rows[2] == 0x0000FF;
    std::printf("%s: row colours %d\n", form, rows.GetSize());

    // The points of a mosaic seam, as the line keeps them.
    CGeoMosaicPLine seam;
    seam.AddMosaicPoint(POINT{0, 0}, stMosaicPoint{0.0, 0.0, 500000.0, 3000000.0}, "A");
    seam.AddMosaicPoint(POINT{40, 30}, stMosaicPoint{40.0, 30.0, 501200.0, 3000900.0}, "B");
    typename Spelling::template Array<stMosaicPoint>& seamPoints = seam.GetMosaicPointArray();
    typename Spelling::template Array<stReferencePoint>& stripPoints = seam.GetReferenceBuffer()->GetMosaicPointArray();
    ok &= seamPoints.GetSize() == 2 && seamPoints[1].E == 501200.0 && stripPoints.GetSize() == 0;
    std::printf("%s: seam %d points, last at %.1f, %.1f\n", form, seamPoints.GetSize(), seamPoints[1].E, seamPoints[1].N);

    // Where the characters of a text lie: a point and a width per character.
    CGeoAnno anno(CString("ab"), CPoint(0, 0), 20, 50, 0.0f, 0.0f, 0, 0, 1, 10, 0, 0, 0);
    CArray<POINT, POINT> at;
    CUIntArray widths;
    int height = 0;
    GetPositionPointArray(&anno, at, widths, height, 0, 1);
    ok &= at.GetSize() == 2 && widths.GetSize() == 2 && at[1].x == 35 && widths[1] == 25 && height == 20;
    std::printf("%s: characters at x %d and %d, %u wide, %d high\n", form, static_cast<int>(at[0].x),
                static_cast<int>(at[1].x), widths[0], height);

    // Labels along a list of lines: lists of different lengths label nothing.
    GEOVIEW style;
    GEOANNO text;
    text.m_nCharHeight = 500;
    text.m_nCharWidth = 500;
    tagLINEPARA para;
    static_cast<tagLINELABEL&>(para) = GetDefaultLineLabel();
    para.m_nScale = 10;
    para.m_nUnit = 3;
    tagGEOFORMAT format{};
    CRect area(0, 0, 100000, 100000);
    CPoint origin(0, 0), offset(0, 0);
    CTypedPtrList<CObList, CGeoPLine*> lines;
    CStringList names;
    names.AddTail("north road");
    const LABELRESULT uneven =
        AutoLabelGeoLine(nullptr, 10, origin, offset, style, text, para, area, lines, names, format, nullptr, nullptr);
    names.RemoveAll();
    const LABELRESULT even =
        AutoLabelGeoLine(nullptr, 10, origin, offset, style, text, para, area, lines, names, format, nullptr, nullptr);
    ok &= uneven == LABEL_NOT_PLACED && even == LABEL_PLACED;
    std::printf("%s: labelling uneven lists %d, even lists %d\n", form, static_cast<int>(uneven), static_cast<int>(even));

    std::printf("%s: %s\n", form, ok ? "ok" : "failed");
    return ok ? 0 : 1;
}

}  // namespace array_spellings
