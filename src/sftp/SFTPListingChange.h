#pragma once

#include <QtGlobal>

#include <vector>

class SFTPListing;

// How one listing of a folder becomes the next listing of the same folder,
// row by row: which rows go and which come, so that every row in both (the
// same name and kind) keeps its place on screen, and what is scrolled to
// stays in view after a save, a rename or a refresh.
//
// The two listings are sorted alike, so the rows they share keep their
// order; only the stretch between the rows they share at the start and at
// the end is compared name by name. Where that stretch holds more than
// fineRows rows on either side, or the rows in it come in another order
// (names equal but for case keep the order the server sent), the whole stretch
// goes and comes instead; so it does where a name comes twice (as no file
// system lists, but a server may).
struct SFTPListingChange
{
    // A run of rows: indexes of the earlier listing for rows that go, of the
    // later one for rows that come.
    struct Rows
    {
        qsizetype first = 0;
        qsizetype count = 0;

        bool operator==(const Rows &) const = default;
    };

    static constexpr qsizetype fineRows = 4096;

    // In ascending order, none touching the next.
    std::vector<Rows> removed;
    std::vector<Rows> inserted;

    static SFTPListingChange between(const SFTPListing &before, const SFTPListing &after);
    // Whether the row of `listing` at `index` is the row of `other` at
    // `otherIndex`: the same name and kind.
    static bool sameRow(const SFTPListing &listing, qsizetype index, const SFTPListing &other, qsizetype otherIndex);
};
