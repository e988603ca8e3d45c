// The background grid: faint blue lines every 50 pixels over the whole area. Presses go through it.
import QtQuick
import Halvane.Ui.Figures

GridPainter {
    spacing: 50
}
