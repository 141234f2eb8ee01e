// The bounding box of a scene and the cross-section corners of a ribbon
// piece, checked against corners worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "graphics/SceneGeometry.h"

namespace {

void ExpectNear(const COORD& a, const COORD& b) {
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
    EXPECT_NEAR(a.z, b.z, 1e-12);
}

TEST(SceneBounds, EmptyUntilExtendedAndAgainAfterReset) {
    SceneBounds bounds;
    EXPECT_TRUE(bounds.Empty());
    COORD centre(9, 9, 9), size(9, 9, 9);
    get_bounds_centre(bounds, centre, size);
    ExpectNear(centre, COORD());
    ExpectNear(size, COORD());

    extend_bounds(bounds, COORD(1, 2, 3), 0.0);
    EXPECT_FALSE(bounds.Empty());
    extend_bounds(bounds, COORD(-3, 4, 5), 0.5);
    get_bounds_centre(bounds, centre, size);
    // x: -3.5 .. 1, y: 2 .. 4.5, z: 3 .. 5.5
    ExpectNear(centre, COORD(-1.25, 3.25, 4.25));
    ExpectNear(size, COORD(4.5, 2.5, 2.5));

    reset_bounds(bounds);
    EXPECT_TRUE(bounds.Empty());
}

TEST(SceneBounds, NonFinitePointsLeaveTheBoxAlone) {
    SceneBounds bounds;
    extend_bounds(bounds, COORD(1, 1, 1), 0.0);
    extend_bounds(bounds, COORD(std::numeric_limits<double>::quiet_NaN(), 50, 50), 0.0);
    extend_bounds(bounds, COORD(std::numeric_limits<double>::infinity(), 0, 0), 0.0);
    COORD centre, size;
    get_bounds_centre(bounds, centre, size);
    ExpectNear(centre, COORD(1, 1, 1));
    ExpectNear(size, COORD());
}

TEST(RibbonPieceCorners, IdentityViewGivesTheBandAroundThePosition) {
    double identity[16];
    Matrix4Identity(identity);
    RibbonPiece piece;
    piece.position = COORD(10, 20, 30);
    piece.guide = COORD(0, 0, 1);  // thin side along z
    piece.side = COORD(1, 0, 0);   // wide side along x
    SceneBounds bounds;
    ribbon_piece_corners(piece, identity, bounds);
    ExpectNear(piece.work[0], COORD(10.5, 20, 30.2));
    ExpectNear(piece.work[1], COORD(10.5, 20, 29.8));
    ExpectNear(piece.work[2], COORD(9.5, 20, 29.8));
    ExpectNear(piece.work[3], COORD(9.5, 20, 30.2));
    ExpectNear(piece.work[4], COORD(0, 0, 1));
    ExpectNear(piece.work[5], COORD(1, 0, 0));
    ExpectNear(piece.work[6], COORD(0, 0, -1));
    ExpectNear(piece.work[7], COORD(-1, 0, 0));
    COORD centre, size;
    get_bounds_centre(bounds, centre, size);
    ExpectNear(centre, COORD(10, 20, 30));
    ExpectNear(size, COORD(1, 1, 1));
}

TEST(RibbonPieceCorners, ViewTurnsPositionAndDirectionsButDoesNotTranslate) {
    // A quarter turn about z as row vectors: (x, y, z) -> (-y, x, z), with a
    // translation row that must not be applied.
    double view[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 100, 200, 300, 1};
    RibbonPiece piece;
    piece.position = COORD(1, 0, 0);
    piece.guide = COORD(0, 0.5, 0);  // an interpolated guide shorter than 1
    piece.side = COORD(0, 0, 1);
    SceneBounds bounds;
    ribbon_piece_corners(piece, view, bounds);
    // P -> (0, 1, 0), G -> (-0.5, 0, 0), W -> (0, 0, 1)
    ExpectNear(piece.work[0], COORD(-0.1, 1, 0.5));
    ExpectNear(piece.work[1], COORD(0.1, 1, 0.5));
    ExpectNear(piece.work[2], COORD(0.1, 1, -0.5));
    ExpectNear(piece.work[3], COORD(-0.1, 1, -0.5));
    ExpectNear(piece.work[4], COORD(-0.5, 0, 0));
    ExpectNear(piece.work[7], COORD(0, 0, -1));
    // The model copy stays in model coordinates.
    ExpectNear(piece.position, COORD(1, 0, 0));
    COORD centre, size;
    get_bounds_centre(bounds, centre, size);
    ExpectNear(centre, COORD(0, 1, 0));
}

}  // namespace
