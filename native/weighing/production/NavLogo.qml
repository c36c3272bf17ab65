import QtQuick

// The product's logo at the head of the expanded rail: a label printer in its own colours on a
// white silhouette, the sheet coming out below. Drawn, not tinted; screen readers skip it.
Item {
    width: 44
    height: 44

    component Part: Rectangle {
        id: part
        property color light
        property color dark
        border.width: 2
        border.color: "#ffffff"
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0; color: part.light }
            GradientStop { position: 1; color: part.dark }
        }
    }

    Part {  // paper feed
        x: 11; y: 3; width: 22; height: 12; radius: 3
        light: "#f18875"; dark: "#eb595a"
    }
    Part {  // printer body
        x: 3; y: 12; width: 38; height: 19; radius: 5
        light: "#f18875"; dark: "#eb595a"
    }
    Part {  // the sheet
        x: 11; y: 25; width: 22; height: 16; radius: 3
        light: "#79aed4"; dark: "#629ad3"
    }
}
