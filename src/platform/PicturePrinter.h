#pragma once
// Stand-in for the picture-printing control: the printer and page layout of the next picture print.
#include <QString>

class PicturePrinter
{
public:
    QString PrinterName;
    int PrintLayout = 2; // 2: picture higher than wide (portrait); 4: wider than high (landscape)
};
