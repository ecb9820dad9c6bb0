/*
 * Judges the cells of the history list by their pixels. Each test adds white renders, changes
 * properties or sends pointer events, and grabs cells again once pending work has settled. A
 * picture with nothing over it is pure white, so a pixel of another colour shows that something
 * covers it or that it ends there.
 */
#include "tests/utils/kelm2_qt/history/pane_fixture.h"

namespace kelm::test {
namespace {

constexpr QRgb kWhite = qRgb(255, 255, 255);

class Painting : public PaneTest {
protected:
    Painting()
    {
        list.setStyleSheet("background-color: blue");
        viewport.setAttribute(Qt::WA_UnderMouse, false);
    }

    /// Without the margins.
    QImage grab(int row)
    {
        settle();
        return viewport.grab(getCell(row).adjusted(1, 1, -1, -1)).toImage();
    }

    /// The smallest rectangle around the pixels of a colour.
    static QRect findColor(const QImage& image, QRgb color)
    {
        // Starts as a null rectangle and stays null when no pixel has the colour.
        // QRect::contains() answers false for a null one, so a missing letter fails its test.
        QRect bounds;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) == color)
                    bounds |= QRect(x, y, 1, 1);
            }
        }
        return bounds;
    }

    static void show(PropertyInt* info, InfoVisibility when)
    {
        info->setValue(static_cast<int>(when));
    }
};

TEST_F(Painting, ThumbnailFitsInsideOrCoversTheCell)
{
    addItems(1);
    props.thumbAspect->setValue(2);
    props.thumbWidth->setValue(100);
    // Brings the viewport to a width of 205, where the grabbed part of a cell is 100 by 100. A
    // 16:9 picture fitted inside is 56 rows high and starts at (100 - 56) / 2 = 22.
    pane.resize(pane.width() + 205 - viewport.width(), 600);
    EXPECT_EQ(findColor(grab(0), kWhite), QRect(QPoint(0, 22), QPoint(99, 77)));

    props.thumbFit->setValue(static_cast<int>(ThumbnailFit::Outside));
    EXPECT_EQ(findColor(grab(0), kWhite), QRect(0, 0, 100, 100));
}

TEST_F(Painting, BandsFollowTheirVisibility)
{
    const std::vector<int> ids = addItems(2);
    for (const int id : ids)
        EXPECT_FALSE(history.setImageNote(id, "note"));

    // "Y" where the top and the bottom band darken the picture.
    const auto getBands = [&](int row) {
        const QImage cell = grab(row);
        const auto mark = [&](int y) { return cell.pixel(130, y) == kWhite ? '-' : 'Y'; };
        return std::string{mark(2), mark(cell.height() - 3)};
    };

    const std::pair<InfoVisibility, const char*> cases[] = {
        // Pointer elsewhere, over another cell, over this one.
        {InfoVisibility::Always, "YY YY YY"},
        {InfoVisibility::OnHistoryHover, "-- YY YY"},
        {InfoVisibility::OnImageHover, "-- -- YY"},
        {InfoVisibility::Never, "-- -- --"},
    };
    for (const auto& [visibility, expected] : cases) {
        show(props.showInfoRes, visibility);
        show(props.showInfoNote, visibility);

        // From the second case on, the pointer still hovers the first cell, so it has to leave
        // before the outside state is read.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&viewport, &leave);
        const std::string outside = getBands(0);

        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&viewport, &enter);
        hover(getCell(0).center());
        EXPECT_EQ(outside + " " + getBands(1) + " " + getBands(0), expected);
    }

    show(props.showInfoRes, InfoVisibility::Always);
    // The last case left the note at Never, so only the other band could still darken a mark.
    props.fontSizeRes->setValue(40);
    EXPECT_EQ(getBands(0), "--") << "a band takes at most three tenths of the height";
}

TEST_F(Painting, OnlyTheFirstNineRowsHaveADigit)
{
    addItems(10);
    // The renders are equally white, so one picture without a digit serves to compare three rows.
    const QImage plain = grab(0);
    show(props.showShortcutKey, InfoVisibility::Always);

    EXPECT_NE(grab(0), plain);
    EXPECT_NE(grab(8), plain);
    EXPECT_EQ(grab(9), plain);
}

TEST_F(Painting, LettersMarkTheirQuartersInTheirColours)
{
    const std::vector<int> ids = addItems(4);
    for (int row = 0; row < 4; ++row)
        click(getCell(row).center(), Qt::ControlModifier);
    // Below the four cells, which end at y 168, so none is hovered while it is grabbed.
    hover({290, 500});
    trigger("A/B/C/D");

    // A grabbed cell is 147 by 82 and splits at x 73 and y 41. The rows go to the top left, top
    // right, bottom left and bottom right.
    const std::pair<QRgb, QRect> marks[] = {{qRgb(106, 223, 255), {0, 0, 73, 41}},
                                            {qRgb(255, 170, 106), {73, 0, 74, 41}},
                                            {qRgb(230, 255, 134), {0, 41, 73, 41}},
                                            {qRgb(178, 134, 255), {73, 41, 74, 41}}};
    for (int row = 0; row < 4; ++row) {
        const auto& [color, quarter] = marks[row];
        EXPECT_TRUE(quarter.contains(findColor(grab(row), color))) << row;
    }
}

} // namespace
} // namespace kelm::test
