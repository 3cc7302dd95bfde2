#!/bin/sh
# Makes the input pair of real_world_map in a folder (default: the current one), as GDAL writes such
# files: image.tif, an RGB GeoTIFF of 200 x 100 pixels of 30 m from (500000, 3997000), and dem.bil
# with dem.hdr and dem.prj, a 16-bit signed BIL of 30 x 30 nodes of 100 m from (503000, 3997000), heights
# from -5 m up and three nodes without data, both in UTM zone 50 (EPSG:32650). Needs gdal_translate
# (Debian's gdal-bin) and awk.
#
#     sh make_inputs.sh [folder] && real_world_map [folder/]image.tif [folder/]dem.bil
set -e
dir=${1:-.}
mkdir -p "$dir"
cd "$dir"

# The image's grey values: (column + row) mod 256, copied into red, green and blue.
awk 'BEGIN {
    printf "ncols 200\nnrows 100\nxllcorner 500000\nyllcorner 3997000\ncellsize 30\n"
    for (r = 0; r < 100; r++) { for (c = 0; c < 200; c++) printf "%d ", (c + r) % 256; printf "\n" }
}' > image.asc
# The heights in metres: 4 m a column eastwards and 1 m a row southwards from -5 m; the three westmost
# nodes of the southern row have none.
awk 'BEGIN {
    printf "ncols 30\nnrows 30\nxllcorner 503000\nyllcorner 3997000\ncellsize 100\nNODATA_value -9999\n"
    for (r = 0; r < 30; r++) {
        for (c = 0; c < 30; c++) printf "%d ", (r == 29 && c < 3) ? -9999 : c * 4 + r - 5
        printf "\n"
    }
}' > dem.asc

gdal_translate -q -of GTiff -ot Byte -b 1 -b 1 -b 1 -co PHOTOMETRIC=RGB -a_srs EPSG:32650 image.asc image.tif
gdal_translate -q -of EHdr -ot Int16 -a_srs EPSG:32650 dem.asc dem.bil
