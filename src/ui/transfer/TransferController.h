#pragma once

// The main window's transfer commands: Down, Read, Verify, Clear and the door stations. A Clear
// goes on in the background after its dialog closes; while the controller exists it takes the
// directory replies that such a Clear waits for.

#include "core/link/Routing.h"
#include "ui/transfer/TransferLine.h"

#include <QObject>

#include <memory>
#include <optional>

class DirectoryStore;
class DirectoryView;
class TransferEngine;

class TransferController : public QObject, public PayloadReceiver
{
    Q_OBJECT

public:
    TransferController(DirectoryStore &store, const TransferLine &line, DirectoryView &view,
                       QObject *parent = nullptr);
    ~TransferController() override;

    void receivePayload(quint32 code, const QByteArray &payload) override;

    // The main window's Clear run, once a Clear was started.
    TransferEngine *clearRun() const { return m_clearRun.get(); }

public slots:
    void tbtn_downClick();
    void tbtn_readClick();
    void tbtn_ClearClick();
    // Compares the selected block with a door station; offers its download at the end.
    void tbtn_verifyClick();
    // System › Door stations: every block's door station, the line's scan and the site's sync.
    void doorstations1Click();

private:
    // The Id of the selected block; without one, the user is told to select a block.
    std::optional<QString> selectedBlock() const;
    // Downloads a node (a block or an indoor phone); presetStation fills the door-station
    // dialog in (6 digits; empty: the user types it), withHostInfo chooses host information.
    void downloadNode(const QString &nodeId, const QString &presetStation, bool withHostInfo);
    // What a read-back run read goes into the block at its end: at once when every record was
    // read, on the user's word when not; what was kept and reported is said.
    void keepReadBack(const QString &blockId, bool replaceBlock, const TransferEngine &run);
    // A Down or Read takes the line: a Clear still waiting for its replies gives way.
    void stopClearRun();
    TransferEngine &makeClearRun();

    DirectoryStore &m_store;
    TransferLine m_line;
    DirectoryView &m_view;
    std::unique_ptr<TransferEngine> m_clearRun;
    ReceiverRegistration m_registration;
};
