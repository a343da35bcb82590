/*
 * Builds the fixed-size main window and wires its parts together. TFCOMMParts holds the
 * environment and supplies a no-device HID platform and a fixed device monitor when none are
 * given. FormCreate builds the parts in dependency order: top bar and chart, then the session and
 * recovery journal, then the links and connection bar, then the log and limits panels, chart
 * commands, menus, statistics, command wiring and file commands. It ends by starting the
 * connection timer. The destructor detaches the session's display before the widgets go, so link
 * data arriving during teardown draws nothing.
 */
#include "app/shell/main_window.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <cerrno>
#include <cstring>

#include "app/chart/chart_commands.h"
#include "app/chart/chart_tool_bar.h"
#include "app/chart/chart_view.h"
#include "app/common/dialogs.h"
#include "app/common/key_filter.h"
#include "app/grid/file_commands.h"
#include "app/grid/log_grid_columns.h"
#include "app/grid/log_grid_model.h"
#include "app/grid/log_grid_view.h"
#include "app/grid/log_panel.h"
#include "app/lcd/lcd_panel_widget.h"
#include "app/lcd/link_lamp_widget.h"
#include "app/limits/limits_panel.h"
#include "app/links/connection_bar.h"
#include "app/shell/platform_info.h"
#include "app/shell/recovery_journal.h"
#include "app/shell/window_tips.h"
#include "app/stats/statistics_feature.h"
#include "app/status/status_bar.h"
#include "decode/frame_assembler.h"
#include "decode/lcd_panel.h"
#include "decode/limit_comparator.h"
#include "decode/meter_decoder.h"
#include "link/hid/simulated_cable.h"
#include "log/chart_pager.h"
#include "log/log_table.h"
#include "report/report_preview.h"
#include "report/report_printer.h"
#include "ui/ansi_text.h"
#include "ui/fonts.h"
#include "ui/window_icons.h"

namespace {

// Passed to the session settings as the chart pager's page size.
constexpr int kPointsPerPage = 100;
// Timer3 is only given this interval here; nothing in this file starts it.
constexpr int kTimer3IntervalMs = 1000;
constexpr int kGridRowHeight = 18;

/// What a window given no HID platform sees: no HID services, hence no devices.
class NoHidDevices final : public HidPlatform {
public:
    bool available() const override { return false; }
    std::vector<HidInterface> enumerate() override { return {}; }
    HidOpenResult<std::unique_ptr<HidHandle>> open(const std::string&, HidAccess) override {
        return {nullptr, {ENODEV, errorText(ENODEV)}};
    }
    HidOpenResult<std::shared_ptr<HidReadHandle>> openForReading(const std::string&) override {
        return {nullptr, {ENODEV, errorText(ENODEV)}};
    }
    QString errorText(std::uint32_t code) const override {
        return QString::fromLocal8Bit(std::strerror(static_cast<int>(code)));
    }
};

}  // namespace

TFCOMMParts::TFCOMMParts(WindowEnvironment environment) : m_env(std::move(environment)) {
    // These substitutes are made before FormCreate moves the platform and monitor into the links,
    // so the links always receive non-null ones.
    if (!m_env.hidPlatform) m_env.hidPlatform = std::make_unique<NoHidDevices>();
    if (!m_env.hidMonitor) m_env.hidMonitor = std::make_unique<FixedDeviceSetMonitor>();
}

TFCOMMParts::~TFCOMMParts() = default;

TFCOMM::TFCOMM(WindowEnvironment environment, QWidget* parent)
    : TFCOMMParts(std::move(environment)), QMainWindow(parent) {
    setObjectName(QStringLiteral("FCOMM"));
    // With MSWindowsFixedSizeDialogHint and no maximize hint, the window offers no way to resize
    // or maximize.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowIcon(window_icons::application());
    setFont(designFont("MS Sans Serif", 11, true));

    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("clientArea"));
    // The client area keeps one fixed size, and every child below is placed by absolute geometry
    // inside it.
    m_client->setFixedSize(kClientSize);
    setCentralWidget(m_client);

    FormCreate();

    // Below the fixed client area: the window grows by the bar's height only.
    m_statusBar = new LogStatusBar(this);
    setStatusBar(m_statusBar);
    refreshStatus();
    addWindowToolTips(*this);

    // The menu bar goes back to the application font instead of the bold design font set on the
    // window.
    menuBar()->setFont(QGuiApplication::font());
    layout()->setSizeConstraint(QLayout::SetFixedSize);  // not resizable, no maximize
}

TFCOMM::~TFCOMM() {
    // Nothing the links still bring reaches widgets that are going.
    m_session->setDisplay(nullptr);
}

void TFCOMM::FormCreate() {
    buildTopBar();
    // The chart is built before the session because the session is handed the chart itself.
    buildChartRegion();
    // 1 to 8: the chart pager on Chtshow with 100 points per page, the decimal separators and
    // number format, the empty log table (RecordNo 1, RecordLimit 10000), the last accepted
    // limit texts and the model profile with its handlers and scale.
    SessionSettings settings;
    settings.pointsPerPage = kPointsPerPage;
    m_session = std::make_unique<MeterSession>(*m_Chtshow, m_env.clock, m_env.locale,
                                               static_cast<DecoderSink*>(this), settings);
    // The journal follows the session because it works on the session's cds1.
    m_recoveryJournal =
        std::make_unique<RecoveryJournal>(m_session->cds1(), m_env.clock, zone(), m_env.timers,
                                          m_env.dialogs, this, m_env.journalFolder);
    // COMM2 on COM 1 at the model's speed; HidCtl lists and checks out the HID devices present.
    m_links = std::make_unique<MeterLinks>(*m_session,
                                           LinkPlatforms{.serial = std::move(m_env.serialPlatform),
                                                         .comPorts = m_env.comPortDevice,
                                                         .hid = std::move(m_env.hidPlatform),
                                                         .hidMonitor = std::move(m_env.hidMonitor)},
                                           m_env.timers);
    // The top bar must already exist, because the connection bar places its buttons in m_Panel5.
    // Every link event is forwarded to linkEvent.
    m_connectionBar =
        new ConnectionBar(m_Panel5, *m_links->serial(), *m_links->usb(), m_env.dialogs, this);
    m_connectionBar->setOnLinkEvent(
        [this](const MeterLink&, const LinkEvent& event) { linkEvent(event); });
    buildLogRegion();
    buildLimitsPanel();
    // This comes after buildLogRegion and buildLimitsPanel because m_Panel2 and m_Panel4 are
    // passed in.
    m_chartCommands = new ChartCommands(
        *m_Chtshow, m_session->Pager(), *m_ChartToolPanel1, m_env.dialogs, m_env.timers,
        [this](const QString& message) { reportError(message); }, *this,
        QList<QWidget*>{m_Panel2, m_Panel4, m_Panel5}, this);
    // 6. Seed the chart's series.
    m_chartCommands->SeedChart();
    // 8. The chart's left axis and the start-up panel of the model.
    const TModelProfile& profile = m_session->profile();
    setLeftAxisRange(profile.LeftAxisMinimum, profile.LeftAxisMaximum);
    const LcdPanelState startup = startupPanel(profile);
    m_Panel1->setPanelState(startup);
    m_linkLamp->setPanelState(startup);
    // 9. The platform suffix of the caption.
    const bool is64Bit = m_env.is64BitOs && m_env.is64BitOs();
    setWindowTitle(QString::fromLatin1(profile.Title.c_str()) +
                   QString::fromLatin1(platformCaptionSuffix(is64Bit)));

    buildMenus();
    // Created after buildMenus, so its menu follows File and Record on the menu bar.
    m_statistics =
        new StatisticsFeature({cds1(), m_env.clock, m_env.timers, zone()}, this, menuBar());
    // wireCommands uses m_chartCommands and creates m_ConTimer and m_Timer3, so it has to run
    // before the timers are configured below.
    wireCommands();
    m_fileCommands =
        std::make_unique<FileCommands>(m_session->cds1(), m_env.locale, zone(), m_env.dialogs, this,
                                       [this](const QString& message) { reportError(message); });

    m_Timer3->setInterval(kTimer3IntervalMs);
    m_ConTimer->setInterval(MeterLinks::kTickMs);
    // Only the connection timer starts here, ticking at the links' period.
    m_ConTimer->start();
}

void TFCOMM::buildTopBar() {
    m_Panel5 = new QFrame(m_client);
    m_Panel5->setObjectName(QStringLiteral("Panel5"));
    m_Panel5->setGeometry(0, 0, kClientSize.width(), 32);
    m_Panel5->setFrameStyle(QFrame::Panel | QFrame::Raised);

    m_BitBtn1 = new QPushButton(QStringLiteral("Quit"), m_Panel5);
    m_BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    m_BitBtn1->setFont(designFont("Arial", 13));
    m_BitBtn1->setGeometry(563, 3, 86, 25);
    // The links' controls (the port panels, COMCon and USBCon) go into this bar once the
    // links are made.
}

void TFCOMM::buildLogRegion() {
    m_Panel1 = new LcdPanelWidget(m_client);
    m_Panel1->setObjectName(QStringLiteral("Panel1"));
    m_Panel1->setGeometry(LcdPanelWidget::kStartGeometry);

    m_PBar2 = new QProgressBar(m_client);
    m_PBar2->setObjectName(QStringLiteral("PBar2"));
    m_PBar2->setGeometry(5, 197, 302, 17);
    m_PBar2->setTextVisible(false);
    // The progress bar's range and position are taken from the log once, at build time.
    m_PBar2->setRange(0, m_session->log().PBar2Max());
    m_PBar2->setValue(m_session->log().PBar2Position());

    m_Panel2 = new LogPanel(m_client);

    m_DBGrid1 = new LogGridView(m_client);
    m_DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    m_DBGrid1->setGeometry(4, 264, 303, 241);
    m_DBGrid1->setFont(designFont("Arial", 12));
    m_DBGrid1->setRowHeight(kGridRowHeight);
    m_DBGrid1->header()->setFont(designFont("MS Sans Serif", 11, true));
    // The grid view owns the model as its parent, and the model reads the session's cds1.
    m_gridModel = new LogGridModel(m_session->cds1(), m_DBGrid1);
    m_DBGrid1->setModel(m_gridModel);
    // Column widths are fitted using the locale's time separator.
    fitLogGridColumns(*m_DBGrid1, m_env.locale.timeSeparator());
    // The newest row becomes the current one and comes into view, as in a data grid on a
    // table whose cursor moves to each appended record.
    connect(m_gridModel, &QAbstractItemModel::rowsInserted, this,
            [this] { m_DBGrid1->setCurrentRow(m_gridModel->rowCount() - 1); });
}

void TFCOMM::buildLimitsPanel() {
    m_Panel4 = new LimitsPanel(m_session->limits(), m_env.timers, m_client);
    // The link lamp is a child of the limits panel and moves with it.
    m_linkLamp = new LinkLampWidget(m_Panel4);
    m_linkLamp->setObjectName(QStringLiteral("CONok"));
    m_linkLamp->setGeometry(LinkLampWidget::kStartGeometry);
}

void TFCOMM::buildChartRegion() {
    m_Chtshow = new ChartView(m_client);
    m_Chtshow->setObjectName(QStringLiteral("Chtshow"));
    m_Chtshow->setGeometry(ChartView::kStartGeometry);
    // Created after the chart so that it lies over the enlarged chart.
    m_ChartToolPanel1 = new ChartToolBar(m_client);
    m_ChartToolPanel1->setObjectName(QStringLiteral("ChartToolPanel1"));
    m_ChartToolPanel1->setGeometry(ChartToolBar::kStartGeometry);
}

void TFCOMM::buildMenus() {
    // The commands of the log panel's buttons and of Quit, with the keys users expect.
    m_fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    m_fileMenu->setObjectName(QStringLiteral("File"));
    // Every File command gets a Ctrl shortcut, active anywhere in this window.
    const auto command = [this](const char* name, const char* text, Qt::Key key,
                                void (TFCOMM::*handler)()) {
        QAction* action = m_fileMenu->addAction(QString::fromLatin1(text));
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(QKeySequence(Qt::CTRL | key));
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    m_openAction = command("OpenAction", "&Open...", Qt::Key_O, &TFCOMM::SpeedButton2Click);
    m_saveAction = command("SaveAction", "&Save...", Qt::Key_S, &TFCOMM::saveasClick);
    m_printAction = command("PrintAction", "&Print...", Qt::Key_P, &TFCOMM::BtPrintClick);
    m_fileMenu->addSeparator();
    // Ctrl+Q runs the same handler as the Quit button.
    m_quitAction = command("QuitAction", "&Quit", Qt::Key_Q, &TFCOMM::BitBtn1Click);

    m_recordMenu = menuBar()->addMenu(QStringLiteral("Record"));
    m_recordMenu->setObjectName(QStringLiteral("Record"));
    m_New1 = m_recordMenu->addAction(QStringLiteral("New"));
    m_New1->setObjectName(QStringLiteral("New1"));
    m_Save1 = m_recordMenu->addAction(QStringLiteral("Save"));
    m_Save1->setObjectName(QStringLiteral("Save1"));
    QAction* separator = m_recordMenu->addSeparator();
    // New, Save and their separator stay in the menu but are hidden.
    for (QAction* hidden : {m_New1, m_Save1, separator})
        hidden->setVisible(false);
    connect(m_New1, &QAction::triggered, this, &TFCOMM::RecordNewClick);
    connect(m_Save1, &QAction::triggered, this, &TFCOMM::saveasClick);

    m_recordLimits = new QActionGroup(this);
    // Exclusive, so checking one limit unchecks the rest.
    m_recordLimits->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (const RecordLimitItem& item : kRecordLimitItems) {
        QAction* action = m_recordMenu->addAction(QString::fromLatin1(item.caption));
        action->setObjectName(QString::fromLatin1(item.name));
        action->setCheckable(true);
        // The checked item starts as the log's current limit.
        action->setChecked(item.choice == m_session->log().checkedLimit());
        m_recordLimits->addAction(action);
        // The choice is copied into the lambda, so each action keeps its own value.
        const RecordLimitChoice choice = item.choice;
        connect(action, &QAction::triggered, this, [this, choice] { selectRecordLimit(choice); });
    }
}

void TFCOMM::wireCommands() {
    connect(m_BitBtn1, &QPushButton::clicked, this, &TFCOMM::BitBtn1Click);

    // toggled updates the log for any change, including programmatic ones. clicked fires only on a
    // user click and also runs the chart fill.
    connect(m_Panel2->RepeatSet(), &QCheckBox::toggled, this,
            [this](bool checked) { m_session->log().setRepeatSet(checked); });
    connect(m_Panel2->RepeatSet(), &QCheckBox::clicked, m_chartCommands,
            &ChartCommands::btFillClick);
    connect(m_Panel2->RecordSI(), &QCheckBox::toggled, this,
            [this](bool checked) { m_session->log().setRecordSI(checked); });
    QLineEdit* interval = m_Panel2->RecordSITime();
    // Keys typed into the interval field are passed to ReadingLog::RecordSITimeKeyPress.
    filterEditKeys(interval, &ReadingLog::RecordSITimeKeyPress);
    connect(interval, &QLineEdit::textChanged, this, &TFCOMM::RecordSITimeChange);
    connect(m_Panel2->RecordNew(), &QToolButton::clicked, this, &TFCOMM::RecordNewClick);
    connect(m_Panel2->OpenDataFiles(), &QToolButton::clicked, this, &TFCOMM::SpeedButton2Click);
    connect(m_Panel2->saveas(), &QToolButton::clicked, this, &TFCOMM::saveasClick);
    connect(m_Panel2->BtPrint(), &QToolButton::clicked, this, &TFCOMM::BtPrintClick);

    m_ConTimer = m_env.timers.create([this] { ConTimerTimer(); });
    m_Timer3 = m_env.timers.create([this] { Timer3Timer(); });
}

QPushButton* TFCOMM::USBCon() const {
    return m_connectionBar->USBCon();
}

QAction* TFCOMM::recordLimitAction(RecordLimitChoice choice) const {
    // Looks up the name at the table index given by choice's value and returns the group action
    // with that object name, or nullptr if none has it.
    for (QAction* action : m_recordLimits->actions()) {
        if (action->objectName() ==
            QLatin1String(kRecordLimitItems[static_cast<std::size_t>(choice)].name)) {
            return action;
        }
    }
    return nullptr;
}

bool TFCOMM::event(QEvent* event) {
    // The controls' hints are not for showing: the status bar keeps the log's state.
    if (event->type() == QEvent::StatusTip) return true;
    return QMainWindow::event(event);
}

void TFCOMM::centreOnScreen() {
    // Falls back to the primary screen; with no screen at all, the window stays where it is.
    const QScreen* shownOn = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (shownOn == nullptr) return;
    // frameGeometry includes the title bar and borders, so the whole window is centred on the
    // screen's available area.
    QRect frame = frameGeometry();
    frame.moveCenter(shownOn->availableGeometry().center());
    move(frame.topLeft());
}
