/*
 * Turns billboard batches, single sprites and line ribbons into vertex lists: each builder places
 * quad corners with a matrix or offsets built from the camera-facing basis, then fills colour and
 * texture coordinates. buildBillboards calls intensityByte to make grey vertex colours and
 * atlasCell to pick each quad's texture rectangle. The other two builders use white, taking
 * texture coordinates either from the caller's vectors or from the position along the ribbon.
 */
#include "render/billboards/billboard_builders.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

constexpr uint32_t kWhite = 0xffffffffu;

dx::Vector3 transform(const dx::Vector3& v, const dx::Matrix& m) {
    return dx::vec3TransformCoord(v, m);
}

}  // namespace

// NaN fails the test intensity > 0 and gives 0; for example 0.5 gives floor(127.5 + 0.5) = 128.
uint32_t intensityByte(float intensity) {
    if (intensity >= 1) return 255;
    if (!(intensity > 0)) return 0;
    return std::min(255u, uint32_t(std::floor(intensity * 255.0f + 0.5f)));
}

// Any tiles value other than 4 or 9 leaves the whole texture, (0, 0, 1, 1).
void atlasCell(int tiles, float cell, float rect[4]) {
    rect[0] = 0, rect[1] = 0, rect[2] = 1, rect[3] = 1;
    if (tiles == 4) {
        int column = 0, row = 0;
        // Cells are bucketed by upper bound: negatives fall in cell 0, 0.5 falls in cell 1 (column
        // 1, row 0) and anything above 2 falls in cell 3.
        if (cell <= 0) {
            column = 0, row = 0;
        } else if (cell <= 1) {
            column = 1, row = 0;
        } else if (cell <= 2) {
            column = 0, row = 1;
        } else {
            column = 1, row = 1;
        }
        rect[0] = column * 0.5f, rect[1] = row * 0.5f, rect[2] = rect[0] + 0.5f, rect[3] = rect[1] + 0.5f;
    } else if (tiles == 9) {
        // Non-finite or huge cells become 0 before the int cast, which truncates. For example 4.9
        // is cell 4, at column 4 % 3 = 1 and row 4 / 3 = 1, and anything outside 1 to 8 becomes
        // cell 0.
        const int n = std::isfinite(cell) && cell > -1e9f && cell < 1e9f ? int(cell) : 0;
        const int index = n >= 1 && n <= 8 ? n : 0;
        const float column = float(index % 3), row = float(index / 3);
        // u = column · 0.33333 + u0 · 0.33333, with the full quad's u0 of 0 and 1.
        rect[0] = column * 0.33333f, rect[1] = row * 0.33333f;
        rect[2] = column * 0.33333f + 0.33333f, rect[3] = row * 0.33333f + 0.33333f;
    }
}

std::vector<BillboardVertex> buildBillboards(const BillboardBatch& batch, const FacingBasis& basis,
                                             const dx::Vector3& cameraPos, std::vector<uint32_t>* order) {
    const size_t count = batch.positions.size();
    // Each pair holds a squared distance and an index. stable_sort keeps equal distances in input
    // order, and unsorted batches keep input order throughout.
    std::vector<std::pair<float, uint32_t>> pairs(count);
    for (size_t k = 0; k < count; ++k)
        pairs[k] = {dx::vec3LengthSq(batch.positions[k] - cameraPos), uint32_t(k)};
    if (batch.sortFarthestFirst)
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
    // One matrix, shared by every billboard, combines the facing basis with the uniform size
    // scale; only the translation differs per billboard.
    const dx::Matrix m =
        dx::matrixMultiply(basisMatrix(basis), dx::matrixScaling(batch.size, batch.size, batch.size));
    // Intensities apply only when there is exactly one per position; otherwise every vertex is
    // opaque white.
    const bool dimmed = batch.intensities && batch.intensities->size() == count;
    // The corners are (-1,-1), (1,-1), (-1,1) and (1,1), so bit 0 of a corner's index picks u0 or
    // u1 and bit 1 picks v0 or v1.
    static const dx::Vector3 corners[4] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
    std::vector<BillboardVertex> out;
    out.reserve(count * 6);
    if (order) order->clear();
    for (const auto& [distance, k] : pairs) {
        if (order) order->push_back(k);
        const dx::Vector3& p = batch.positions[k];
        const dx::Matrix place = dx::matrixMultiply(m, dx::matrixTranslation(p.x, p.y, p.z));
        // When angles or cells are shorter than the batch, the missing entries default to 0.
        const float angle = batch.angles && k < batch.angles->size() ? (*batch.angles)[k] : 0.0f;
        const dx::Matrix turn = dx::matrixRotationAxis({0, 0, 1}, angle);
        uint32_t color = kWhite;
        if (dimmed) {
            const uint32_t i = intensityByte((*batch.intensities)[k]);
            // Opaque grey: the alpha byte at the top and the same byte in the three colour bytes,
            // so intensity 0.5 gives 0xff808080.
            color = 0xff000000u | (i << 16) | (i << 8) | i;
        }
        float rect[4];
        atlasCell(batch.tiles, batch.cells && k < batch.cells->size() ? (*batch.cells)[k] : 0.0f, rect);
        BillboardVertex v[4];
        for (int c = 0; c < 4; ++c) {
            dx::Vector3 corner = corners[c];
            // The turn is about the quad's own z axis before placement, so it spins the sprite
            // within its facing plane.
            if (batch.angles) corner = dx::vec3TransformNormal(corner, turn);
            const dx::Vector3 w = transform(corner, place);
            v[c] = {w.x, w.y, w.z, color, (c & 1) ? rect[2] : rect[0], (c & 2) ? rect[3] : rect[1]};
        }
        // Two triangles, 0-1-2 and 2-1-3, share the diagonal from corner 1 to corner 2.
        out.insert(out.end(), {v[0], v[1], v[2], v[3], v[2], v[1]});
    }
    return out;
}

std::vector<BillboardVertex> buildCustomBillboard(const dx::Matrix& sprite, const dx::Vector3& a,
                                                  const dx::Vector3& b, const dx::Vector3& c,
                                                  const dx::Vector3& d) {
    // The corners run A, then A + B in x only, then A + B, then A + B in y only, in fan order; the
    // z parts of B and D are never read.
    const float xs[4] = {a.x, a.x + b.x, a.x + b.x, a.x}, ys[4] = {a.y, a.y, a.y + b.y, a.y + b.y};
    const float us[4] = {c.x, c.x + d.x, c.x + d.x, c.x}, vs[4] = {c.y, c.y, c.y + d.y, c.y + d.y};
    std::vector<BillboardVertex> out;
    for (int i = 0; i < 4; ++i) {
        const dx::Vector3 w = transform({xs[i], ys[i], 0}, sprite);
        out.push_back({w.x, w.y, w.z, kWhite, us[i], vs[i]});
    }
    return out;
}

std::vector<BillboardVertex> build3DLine(const dx::Vector3& a, const dx::Vector3& b, float width,
                                         const FacingBasis& basis) {
    const dx::Vector3 d = a - b;
    // q is d projected onto the plane of up2 and right, each term divided by its axis's squared
    // length so non-unit axes still project correctly. Its cross product with dir then lies across
    // the screen, perpendicular to the line.
    const dx::Vector3 q = basis.up2 * (dx::vec3Dot(d, basis.up2) / dx::vec3LengthSq(basis.up2)) +
                          basis.right * (dx::vec3Dot(d, basis.right) / dx::vec3LengthSq(basis.right));
    const dx::Vector3 side = dx::vec3Normalize(dx::vec3Cross(basis.dir, q)) * width;
    std::vector<BillboardVertex> out;
    // t runs from 0 to 1 in tenths, from b toward a, so the 11 pairs give 22 vertices for a
    // 20-triangle strip; both texture coordinates equal t.
    for (int step = 0; step <= 10; ++step) {
        const float t = step * 0.1f;
        const dx::Vector3 p = b + d * t;
        const dx::Vector3 lo = p - side, hi = p + side;
        out.push_back({lo.x, lo.y, lo.z, kWhite, t, t});
        out.push_back({hi.x, hi.y, hi.z, kWhite, t, t});
    }
    return out;
}

}  // namespace render
