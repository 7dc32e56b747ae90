// Opens the real window in each interface language and once in the middle of a run, and saves
// each as a PNG: tools/screenshots.sh runs it under Xvfb.
#include "batch/catalogue.h"
#include "tests/support/fake_client.h"
#include "tests/support/temp_tree.h"
#include "text/unicode.h"
#include "ui/srt_translator_app.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <iostream>
#include <thread>

namespace {

void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    const QString out_dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");

    test_support::TempTree tree;
    test_support::FakeTranslator fake;
    fake.batch_delay = std::chrono::milliseconds(400); // the busy state stays long enough to see
    const batch::Catalogue catalogue = batch::fallback_catalogue();
    const auto config = tree.root() / "appdata";
    ui::AppContext context{
        catalogue, true, {config, config / "config.json"}, {{fake.factory()}}, ui::default_hooks(),
    };
    context.hooks.show_info = [](QWidget*, const QString&, const QString&) {};
    context.hooks.show_error = context.hooks.show_info;

    ui::SRTTranslatorApp window(context);
    window.move(0, 0);
    window.show();
    auto* lang = window.findChild<QComboBox*>(QStringLiteral("cb_lang"));
    auto* entry = window.findChild<QLineEdit*>(QStringLiteral("entry_input"));
    entry->setText(QStringLiteral("D:\\Subtitles\\Series"));
    for (const char* name : {"English", "VietNam", "China"}) {
        lang->setCurrentText(QString::fromLatin1(name));
        settle(300);
        window.grab().save(out_dir +
                           QStringLiteral("/window-%1.png").arg(QString::fromLatin1(name)));
    }

    lang->setCurrentText(QStringLiteral("English"));
    // An engine with a key: the key field and its buttons.
    auto* engine = window.findChild<QComboBox*>(QStringLiteral("cb_engine"));
    engine->setCurrentIndex(engine->findData(QStringLiteral("deepl")));
    settle(300);
    window.grab().save(out_dir + QStringLiteral("/window-keyed.png"));
    // A language model: the server, the model and the glossary under the engine.
    engine->setCurrentIndex(engine->findData(QStringLiteral("ollama")));
    window.findChild<QComboBox*>(QStringLiteral("cb_model"))
        ->setEditText(QStringLiteral("qwen2.5:7b"));
    window.findChild<QLineEdit*>(QStringLiteral("entry_glossary"))
        ->setText(QStringLiteral("D:\\Subtitles\\names.tsv"));
    settle(300);
    window.grab().save(out_dir + QStringLiteral("/window-model.png"));
    engine->setCurrentIndex(engine->findData(QStringLiteral("google-web")));

    for (int season = 1; season <= 2; ++season) {
        for (int ep = 1; ep <= 3; ++ep) {
            std::string srt;
            for (int i = 1; i <= 30; ++i)
                srt += std::to_string(i) + "\n00:00:0" + std::to_string(i % 10) +
                       ",000 --> 00:00:09,000\nSeason " + std::to_string(season) + ", episode " +
                       std::to_string(ep) + ", line " + std::to_string(i) + "\n\n";
            tree.write("Series/Season " + std::to_string(season) + "/Episode " +
                           std::to_string(ep) + ".srt",
                       srt);
        }
    }
    entry->setText(QString::fromStdString(text::path_to_utf8(tree.root() / "Series")));
    window.findChild<QCheckBox*>(QStringLiteral("cb1"))->setChecked(true);
    window.findChild<QCheckBox*>(QStringLiteral("cb4"))->setChecked(true);
    window.findChild<QComboBox*>(QStringLiteral("cb_on_block"))->setCurrentIndex(1);
    window.start_processing();
    settle(2600);
    window.grab().save(out_dir + QStringLiteral("/window-busy.png"));
    // Then the service blocks: the run waits and counts down.
    fake.unreachable_calls = 1'000;
    fake.probe_fails = 1'000;
    settle(3000);
    window.grab().save(out_dir + QStringLiteral("/window-waiting.png"));
    std::cout << "saved screenshots in " << out_dir.toStdString() << std::endl;
    // The run is abandoned with the process, as when the window closes.
    std::quick_exit(0);
}
