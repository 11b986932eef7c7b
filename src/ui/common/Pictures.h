#pragma once
// Pictures drawn by the program itself: tree nodes, link kinds, buttons.
#include <QIcon>
#include <QPixmap>

namespace qfb {

// Picture of tree node n (0..22): headings and forums differ.
QPixmap TreeNodePicture(int node);
// Link-kind pictures: 1 pictures, 2 other links, 3 both.
QPixmap LinkKindPicture(int kind);
enum class TButtonPicture { Refresh, Bonus, Options, About, Quit, Copy, Previous, Next, Archive };
QIcon ButtonPicture(TButtonPicture which);
QIcon ProgramIcon();

}  // namespace qfb
