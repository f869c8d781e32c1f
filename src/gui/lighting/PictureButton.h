// A picture that takes clicks: the lighting switch, the direction, colour
// choice, multicolour and tool pictures. It shows one of the shared
// pictures and repaints only when that changes. Tab gives it the focus
// frame; Space and Enter click it.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QRect>
#include <map>
#include <string>

namespace t740 {

class LightingPictures;

class PictureButton : public QAbstractButton {
    Q_OBJECT
public:
    PictureButton(const LightingPictures& pictures, QWidget* parent);

    void SetPicture(const std::string& name);
    // Words drawn over `picture` whenever it shows, in `box`: the pictures
    // leave them to the program, so that they follow the language.
    void SetPictureWords(const std::string& picture, const QString& words, const QRect& box,
                         const QColor& colour);
    QString ShownWords() const;
    const std::string& Picture() const { return name_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Words {
        QString text;
        QRect box;
        QColor colour;
    };
    const LightingPictures& pictures_;
    std::string name_;
    std::map<std::string, Words> words_;
};

} // namespace t740
