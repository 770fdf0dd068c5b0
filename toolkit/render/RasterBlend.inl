// The blends of pictures over a raster, written once for any width of
// vector: Raster.cpp includes this inside a namespace that defines `Reg`
// (a vector of kPixels pixels) and the operations below on it, once for
// each width the machine may have. Every loop returns how many pixels it
// did, whole vectors only; the caller does the rest with narrower ones.
// Each pixel's result is the same whatever the width.

// 16-bit values x / 255, rounded.
inline Reg div255x8(Reg x) {
    x = add16(x, set16(128));
    return shiftRight8(add16(x, shiftRight8(x)));
}

// Premultiplied pixels, widened to 16 bits, faded by o and put over the
// target's.
inline Reg over2(Reg s, Reg d, Reg o) {
    s = div255x8(mul16(s, o));
    const Reg keep = sub16(set16(255), alphas16(s));
    return add16(s, div255x8(mul16(d, keep)));
}

inline bool isClear(Reg pixels) {
    return allSet(equal8(pixels, zero()));
}

inline bool isOpaque(Reg pixels) {
    const Reg opaque = set32(int(0xff000000u));
    return allSet(equal8(bitAnd(pixels, opaque), opaque));
}

// `pixels` faded by `fade` over those at `d`.
inline void blendInto(uint8_t* d, Reg pixels, Reg fade) {
    const Reg dv = load(d);
    const Reg lo = over2(unpackLow8(pixels), unpackLow8(dv), fade);
    const Reg hi = over2(unpackHigh8(pixels), unpackHigh8(dv), fade);
    store(d, pack16(lo, hi));
}

// `n` premultiplied pixels faded by `o` (of 255) over `d`.
inline size_t over(uint8_t* d, const uint8_t* s, size_t n, unsigned o) {
    const Reg fade = set16(short(o));
    size_t i = 0;
    for (; i + kPixels <= n; i += kPixels, s += 4 * kPixels, d += 4 * kPixels) {
        const Reg sv = load(s);
        // Clear pixels leave the target as it is and opaque ones unfaded
        // replace it (the blend's rounding gives back exactly these), so a
        // picture's empty corners and solid middle cost no arithmetic.
        if (isClear(sv))
            continue;
        if (o == 255 && isOpaque(sv)) {
            store(d, sv);
            continue;
        }
        blendInto(d, sv, fade);
    }
    return i;
}

// The bilinear mix of four pixels each by weights of 256 in all; at most
// 255 * 256 + 128, so the sums stay within 16 bits.
inline Reg mix16(Reg a, Reg b, Reg c, Reg e, const Reg w[4]) {
    const Reg v =
        add16(add16(mul16(a, w[0]), mul16(b, w[1])), add16(mul16(c, w[2]), mul16(e, w[3])));
    return shiftRight8(add16(v, set16(128)));
}

// `n` pixels of a picture moved right and down by fractions of a pixel,
// faded by `o` and put over `d`: each the bilinear mix, by weights `w` of
// 256 in all, of the picture's pixel there, the one to its left, the one
// above and the one above that. `row` and `above` start at the first's.
inline size_t movedOver(uint8_t* d, const uint8_t* row, const uint8_t* above, size_t n,
                        const unsigned w[4], unsigned o) {
    const Reg fade = set16(short(o));
    const Reg weights[4] = {set16(short(w[0])), set16(short(w[1])), set16(short(w[2])),
                            set16(short(w[3]))};
    size_t i = 0;
    for (; i + kPixels <= n;
         i += kPixels, row += 4 * kPixels, above += 4 * kPixels, d += 4 * kPixels) {
        const Reg p = load(row), l = load(row - 4), u = load(above), ul = load(above - 4);
        if (isClear(bitOr(bitOr(p, l), bitOr(u, ul))))
            continue;
        // Where the pixels mixed are all alike (a dot's fill) the mix is
        // each of them: the rounding of 256ths gives it back exactly.
        if (allSet(bitAnd(equal8(p, l), bitAnd(equal8(p, u), equal8(p, ul))))) {
            if (o == 255 && isOpaque(p))
                store(d, p);
            else
                blendInto(d, p, fade);
            continue;
        }
        Reg lo = mix16(unpackLow8(p), unpackLow8(l), unpackLow8(u), unpackLow8(ul), weights);
        Reg hi = mix16(unpackHigh8(p), unpackHigh8(l), unpackHigh8(u), unpackHigh8(ul), weights);
        // Mixed from opaque pixels only, unfaded, they replace the target
        // (as the blend gives back an opaque pixel itself): a picture's solid
        // middle is never read under.
        if (o == 255 && isOpaque(bitAnd(bitAnd(p, l), bitAnd(u, ul)))) {
            store(d, pack16(lo, hi));
            continue;
        }
        const Reg dv = load(d);
        lo = over2(lo, unpackLow8(dv), fade);
        hi = over2(hi, unpackHigh8(dv), fade);
        store(d, pack16(lo, hi));
    }
    return i;
}

// The bilinear mix, in 256ths, of a and b across by `left` and `right`,
// then of that and the same of c and e down by `up` and `down`, rounded:
// each step exact in 16 bits, the last in 32.
inline Reg resampled16(Reg a, Reg b, Reg c, Reg e, Reg left, Reg right, Reg up, Reg down) {
    const Reg above = add16(mul16(a, left), mul16(b, right));
    const Reg below = add16(mul16(c, left), mul16(e, right));
    const Reg aboveLow = mul16(above, up), aboveHigh = mulHigh16(above, up);
    const Reg belowLow = mul16(below, down), belowHigh = mulHigh16(below, down);
    const Reg half = set32(32768);
    const Reg first = add32(
        add32(interleaveLow16(aboveLow, aboveHigh), interleaveLow16(belowLow, belowHigh)), half);
    const Reg second = add32(
        add32(interleaveHigh16(aboveLow, aboveHigh), interleaveHigh16(belowLow, belowHigh)), half);
    return pack32(shiftRight16of32(first), shiftRight16of32(second));
}

// `n` pixels resampled from between two rows of a picture, `upper` and
// `lower`: pixel k mixes the picture's pixel at index[k] and the one right
// of it, the right one by across[k] of 256, and the two rows so mixed, the
// lower by `down` of 256. Into `out`.
inline size_t resampled(uint8_t* out, const uint8_t* upper, const uint8_t* lower,
                        const int32_t* index, const uint16_t* across, size_t n, unsigned down) {
    const Reg downs = set16(short(down)), ups = set16(short(256 - down)), whole = set16(256);
    size_t k = 0;
    for (; k + kPixels <= n; k += kPixels, out += 4 * kPixels) {
        Reg a, b, c, e;
        pixelPairs(upper, index + k, a, b);
        pixelPairs(lower, index + k, c, e);
        // Four alike mix to themselves (a shape's inside, or clear).
        if (allSet(bitAnd(equal8(a, b), bitAnd(equal8(a, c), equal8(a, e))))) {
            store(out, a);
            continue;
        }
        Reg rightLow, rightHigh;
        spread16(across + k, rightLow, rightHigh);
        const Reg lo = resampled16(unpackLow8(a), unpackLow8(b), unpackLow8(c), unpackLow8(e),
                                   sub16(whole, rightLow), rightLow, ups, downs);
        const Reg hi = resampled16(unpackHigh8(a), unpackHigh8(b), unpackHigh8(c), unpackHigh8(e),
                                   sub16(whole, rightHigh), rightHigh, ups, downs);
        store(out, pack16(lo, hi));
    }
    return k;
}
