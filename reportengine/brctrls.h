#pragma once
// Text controls: fixed captions (TBRLabel), dataset fields (TBRDBText),
// expressions (TBRExpr) and system data (TBRSysData).  All lay their text out
// in lines (word wrap, automatic width), print them inside the band, and can
// stretch the band or continue on the next column or page.

#include "bandrpt.h"
#include "brprintable.h"

#include <QFont>
#include <QStringList>
#include <functional>
#include <memory>

class RecordSource;

class TBRCustomLabel : public TBRPrintable {
    Q_OBJECT
public:
    explicit TBRCustomLabel(QObject* parent);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& value);
    // The text printed in the current print (the caption unless content or
    // OnPrint replaced it).
    QString PrintText() const { return printText_; }

    void SetAlignment(TAlignment a) override;
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);
    bool AutoStretch = false;
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool on);

    // The control's font: the band's while ParentFont.
    QFont Font() const;
    QColor FontColor() const;
    void SetFont(const QFont& font, const QColor& color = Qt::black);
    bool ParentFont = true;

    std::function<void(TBRCustomLabel* sender, QString& value)> OnPrint;

    // Source lines for memo content, and the laid-out lines.
    QStringList Lines;
    QStringList FormattedLines;

    virtual bool UsesCaption() const { return true; }
    virtual void FormatLines();

    void Prepare() override;
    void Print(double OfsX, double OfsY) override;

protected:
    void SetPrintText(const QString& text);
    // Screen pixels of text and line for the layout.
    int LayoutWidth(const QString& text) const;
    int LayoutLineHeight() const;

    QString caption_;
    QString printText_;
    bool autoSize_ = true;
    bool wordWrap_ = true;
    bool formatting_ = false;
    int nextLine_ = 0;
    QFont font_;
    QColor fontColor_ = Qt::black;

private:
    struct LineMeasure;
    void layParagraph(QString s, int limit, const LineMeasure& m);

    // The last layout and what it was made from: a control printed with the
    // text, width and font it was last laid out with keeps its lines.
    struct LayoutMemo {
        bool valid = false;
        bool caption = false;
        QString text;
        QStringList lines;
        int limit = 0;
        QFont font;
        int zoom = 0;
        int ppi = 0;
        bool autoSize = false;
        bool wordWrap = false;
        QStringList formatted;
        int maxWidth = -1; // widest formatted line, once measured
        int lineHeight = 0;
    };
    LayoutMemo memo_;
    // The metrics of the font, zoom and resolution last laid out with.
    mutable std::shared_ptr<LineMeasure> measure_;
    const LineMeasure& measureFor(const QFont& font, int zoom, int ppi) const;
};

class TBRLabel : public TBRCustomLabel {
    Q_OBJECT
public:
    explicit TBRLabel(QObject* parent, const QString& caption = QString());
};

class TBRDBText : public TBRCustomLabel {
    Q_OBJECT
public:
    explicit TBRDBText(QObject* parent);

    RecordSource* DataSet() const { return dataSet_; }
    void SetDataSet(RecordSource* ds) { dataSet_ = ds; }
    QString DataField() const { return dataField_; }
    void SetDataField(const QString& name);
    QString Mask;

    bool UsesCaption() const override { return !isMemo_; }
    void Prepare() override;
    void Unprepare() override;
    void FetchContent() override;
    void Print(double OfsX, double OfsY) override;
    void GetExpandedHeight(double& height) override;
    bool TakesPartInBandHeight() const override { return true; }

    // The text of the current record's field, formatted with Mask.
    QString FieldText() const;

private:
    RecordSource* dataSet_ = nullptr;
    QString dataField_;
    int fieldIndex_ = -1;
    bool fieldFound_ = false;
    bool isMemo_ = false;
};

class TBRExpr : public TBRCustomLabel, public TBRAggregateClient {
    Q_OBJECT
public:
    explicit TBRExpr(QObject* parent);
    ~TBRExpr() override;

    QString Expression() const { return expression_; }
    void SetExpression(const QString& e);
    QString Mask() const { return mask_; }
    void SetMask(const QString& m);
    // The report or a sub-detail whose detail records feed the aggregates.
    QObject* Master = nullptr;
    bool ResetAfterPrint = false;

    void Prepare() override;
    void Unprepare() override;
    void Print(double OfsX, double OfsY) override;
    void AggregateStep() override;

    // The current value as text, formatted with Mask.
    QString ValueText();

private:
    void refreshCaption();
    QString expression_;
    QString mask_;
    std::unique_ptr<TBREvaluatorBase> evaluator_;
    TBRCustomController* registeredWith_ = nullptr;
};

enum class TBRSysDataType { qrsTime, qrsDate, qrsDateTime, qrsPageNumber, qrsReportTitle, qrsDetailCount, qrsDetailNo };

class TBRSysData : public TBRCustomLabel {
    Q_OBJECT
public:
    explicit TBRSysData(QObject* parent, TBRSysDataType data = TBRSysDataType::qrsTime);

    TBRSysDataType Data() const { return data_; }
    void SetData(TBRSysDataType d);
    QString Text() const { return text_; }
    void SetText(const QString& t);

    void Print(double OfsX, double OfsY) override;
    void Unprepare() override;

private:
    void refreshCaption();
    TBRSysDataType data_;
    QString text_;
};
