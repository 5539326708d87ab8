// Big pictures cut into bands of rows, each rasterised from its own copy of the SVG whose root
// views only that band. The rasteriser walks every row of the picture once per shape, so a band's
// cost is its share of the rows: bands go to several workers at once, and a full-screen backdrop
// is ready in a quarter of the time. The cut depends on the picture's size only, never on how many
// workers there are, so the pixels are the same whichever thread (or how many) made them.
//
// A band is rasterised one row larger on each side that has a neighbour and only its own rows are
// kept, so the rasteriser's colouring of transparent edge pixels sees what lies across the cut.
// Only an SVG whose root says plainly how it maps to the picture is cut (a viewBox of four numbers,
// width and height as plain numbers or absent, no preserveAspectRatio, the same scale across and
// down); any other is rasterised whole. Only the render room includes this.
#pragma once

#include <string>
#include <vector>

namespace cs::renderdetail {

struct SvgBand {
    std::string svg;  // the SVG, its root viewing rows [first, first + drawnRows) of the picture
    int first = 0;    // the first row rasterised
    int drawnRows = 0;
    int top = 0;      // the first row kept (the picture's row)
    int rows = 0;     // rows kept
};

// Pictures of up to this many pixels are rasterised whole.
constexpr int kBandPixels = 512 * 512;
// A picture is cut into at most this many bands.
constexpr int kMostBands = 4;

// How many bands a width x height picture is cut into (1: it is rasterised whole).
int BandCount(int width, int height);
// The bands of `svg` rasterised at width x height, top to bottom; empty when the picture is
// rasterised whole (small, or a root that cannot be cut).
std::vector<SvgBand> CutIntoBands(const std::string& svg, int width, int height);

}  // namespace cs::renderdetail
