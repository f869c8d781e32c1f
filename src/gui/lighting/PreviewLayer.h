// The lighting preview's colour frames drawn as one widget over the key
// buttons. A frame that changes repaints this layer, not its key: a moving
// effect changes every frame twenty times a second, and a paint of each key
// costs far more than the frames themselves. The keys stay the widgets the
// user meets: clicks and the pointer go through the layer, which covers the
// frames that are on and nothing else, and a key that repaints for its own
// reasons draws the same frame under it.
#pragma once

#include <QRegion>
#include <QWidget>
#include <vector>

namespace t740 {

class ImageButton;

class PreviewLayer : public QWidget {
    Q_OBJECT
public:
    // `keys` are children of `window`, whose whole area the layer spans.
    PreviewLayer(QWidget& window, std::vector<ImageButton*> keys);

    // Asks now for the repaint of the frames changed since the last one;
    // without it, the request follows once the event loop runs.
    void Flush();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnFrameSet(size_t key);
    void OnFrameChanged(size_t key);
    void Repaint(const QRect& place);
    // What the layer covers: the frames of the shown keys whose frame is on.
    void UpdateShape();
    void MakePieces();
    void SetShape(QRegion shape);
    bool Covers(const ImageButton& key) const;
    // The key's frame in the layer's coordinates.
    QRegion FrameOf(size_t key) const;

    std::vector<ImageButton*> keys_;
    std::vector<QRect> places_; // each key's, in the layer's coordinates
    std::vector<bool> covered_;
    // The keys in pieces of rows, and each piece's place. Painting a piece
    // at a time under a clip of its own keeps the painter from walking the
    // whole mask for every frame it fills.
    struct Piece {
        QRect place;
        std::vector<size_t> keys;
    };
    std::vector<Piece> pieces_;
    QRegion shape_;
    QRect dirty_;
    bool repaintPosted_ = false;
};

} // namespace t740
