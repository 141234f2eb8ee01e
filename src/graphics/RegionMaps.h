// Reference regions of A-, B- and Z-DNA for the six torsion scattergrams
// (zeta/alpha+1, zeta/beta+1, zeta/epsilon, alpha/gamma, zeta/chi,
// delta/chi). Cell column * 36 + row covers the first angle from 10 column
// to 10 column + 10 degrees and the second from 10 row to 10 row + 10; its
// bits: 1 A-DNA, 2 B-DNA, 4 Z-DNA. RegionMaps.cpp is written by
// tools/regionmaps/make_region_maps.py.
#pragma once

inline constexpr int kRegionMapSide = 36;
inline constexpr int kRegionMapCells = kRegionMapSide * kRegionMapSide;

extern const int kTorsionRegionMaps[6][kRegionMapCells];
