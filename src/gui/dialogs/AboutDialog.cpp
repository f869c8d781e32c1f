#include "gui/dialogs/AboutDialog.h"

#include "core/text/TextKeys.h"
#include "core/text/TextTables.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace t740 {

namespace {

// The colours of the skin, for a dialog the skin does not draw.
constexpr const char* kStyle = R"(
QDialog { background: #16181c; }
QLabel { color: #d8dadd; font-size: 10pt; }
QLabel#title { color: #ff8200; font-size: 15pt; font-weight: bold; }
QLabel#version, QLabel#copyright { color: #8a9099; font-size: 9pt; }
QPushButton { color: #ffffff; background: #2c3037; border: 1px solid #3c424b;
  padding: 5px 22px; font-size: 10pt; }
QPushButton:hover { border-color: #ff8200; }
)";

// Looks up one text of the language with this index, for a key that comes from TextKey.
QString Text(std::string_view key, int index) {
    return QString::fromStdString(LookupText(key, index));
}

} // namespace

AboutDialog::AboutDialog(const QString& link, const QIcon& icon, QWidget* parent)
    : QDialog(parent) {
    // Accepting or rejecting the box deletes it, so its owner must not keep using the pointer
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(kStyle);
    setWindowIcon(icon);

    auto* picture = new QLabel(this);
    picture->setPixmap(icon.pixmap(64, 64));
    picture->setAlignment(Qt::AlignTop);
    auto* title = new QLabel(QStringLiteral("T740 LMX"), this);
    title->setObjectName("title");
    auto* version = new QLabel(QStringLiteral("Version " T740_VERSION), this);
    version->setObjectName("version");
    about_ = new QLabel(this);
    about_->setWordWrap(true);
    about_->setMinimumWidth(320);
    copyright_ = new QLabel(this);
    copyright_->setObjectName("copyright");
    copyright_->setWordWrap(true);
    link_ = new QLabel(this);
    link_->setObjectName("link");
    // The target is kept raw here and is escaped only when OnLanguage builds the anchor.
    link_->setProperty("href", link);
    link_->setTextFormat(Qt::RichText);
    link_->setOpenExternalLinks(true);
    ok_ = new QPushButton(this);
    // Without auto-default, Return does not press OK, and keyPressEvent swallows it as well.
    ok_->setAutoDefault(false);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(title);
    texts->addWidget(version);
    texts->addSpacing(8);
    texts->addWidget(about_);
    texts->addWidget(link_);
    texts->addSpacing(8);
    texts->addWidget(copyright_);
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addSpacing(12);
    // The text column takes all the spare width, so the picture stays at its pixmap size.
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(20, 20, 20, 16);
    all->addLayout(top);
    all->addSpacing(12);
    all->addLayout(buttons);
}

void AboutDialog::OnLanguage(int index) {
    setWindowTitle(Text(TextKey("LANG_ABOUT_TITLE"), index));
    about_->setText(Text(TextKey("GUANYU_JIESHAO"), index));
    copyright_->setText(Text(TextKey("GUANYU_BANQUAN"), index));
    ok_->setText(Text(TextKey("LANG_ABOUT_OK"), index));
    // The help page by what it is, not by where the build put it.
    link_->setText(QStringLiteral("<a style=\"color: #35a6ff\" href=\"%1\">%2</a>")
                       .arg(link_->property("href").toString().toHtmlEscaped(),
                            Text(TextKey("MAIN_HELP_LINK"), index).toHtmlEscaped()));
}

void AboutDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept(); // never close the dialog by itself
        return;
    case Qt::Key_Escape:
        // The box only tells: Escape closes it, as it would any such box.
        reject();
        return;
    case Qt::Key_F1:
        emit helpRequested();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

} // namespace t740
