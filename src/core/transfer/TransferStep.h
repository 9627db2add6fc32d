#pragma once

// A run against a door station as data: the jobs it carries and the list of steps that carry
// them out, one request each.

#include "core/common/Result.h"
#include "core/link/DoorCommands.h"
#include "core/transfer/TransferPacing.h"
#include "core/transfer/TransferState.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

enum class RunKind
{
    None,
    Download,
    ReadBack,
    Cards,
    Clear,
    Verify,
};

enum class JobState
{
    Waiting,   // not sent yet in this run
    Sending,   // its request is out, or about to go
    Succeeded, // the door station answered (and, read back, the record is stored)
    Failed,    // no answer after the last resend, or refused
};

// One job of a run: an indoor phone to download, a record to read back, a card to register.
// It keeps its data, so that its outcome is data too.
struct TransferJob
{
    int serial = 0;         // its number in the run, from 1
    QString key;            // the same job in every pass: phone Id, record index, card number
    TIndoorPhoneItem phone; // a download's indoor phone
    TCardItem card;         // a card run's card
    int recordIndex = 0;    // a read-back's record
    QString room;           // the room, once known (a read-back learns it from the record)
    QString hostName;       // the host name, once known
    // A record read back or verified, as the door station answered it.
    std::optional<ReadBackRecord> record;

    JobState state = JobState::Waiting;
    int resends = 0; // resends of the request in flight
    QString problem; // why it failed
};

// One request of a run and what comes of it.
struct TransferStep
{
    QString request; // hex text of the request; empty when it cannot be composed
    QString problem; // why it cannot be composed: the step fails without being sent
    QString meaning; // for the log: "record 3 of 250", "clear the indoor phones"
    int job = -1;    // the job it carries; -1 for a clear or the read-total request

    std::optional<Pace> pause;      // before it is sent
    Pace resend = Pace::LongResend; // between its sends
    int attempts = 3;               // the first send and two resends
    std::optional<Pace> pauseAfter; // after its reply, before the next step

    // Whether a payload (and its hex text) is the awaited reply.
    std::function<bool(const QByteArray &payload, const QString &hex)> accepts;
    // What an accepted reply does, given the step's job (nullptr without one); an Error fails
    // the step after all, with its reason.
    std::function<Status(const QString &hex, TransferJob *job)> answered;

    QString sentText; // status while it is sent
    QString doneText; // status once it is answered (clears, read total)
    // Status when a step without a job gets no answer: the run stops there.
    QString stopText;
    // The run ends, as cleared, once this step is answered (the main window's Clear).
    bool endsRun = false;
};
