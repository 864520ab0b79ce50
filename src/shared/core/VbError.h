#pragma once
// A run-time error that a procedure passes to its caller, with the number VB would have raised
// (53 file not found, 52 bad file name, 57 device I/O error, 75 path/file access error, 76 path
// not found) and its French description, as the French VB run-time shows it.
#include <QString>
#include <stdexcept>

struct VbError : std::runtime_error {
    int number;
    QString description;

    VbError(int errorNumber, const QString &errorDescription)
        : std::runtime_error(errorDescription.toStdString()), number(errorNumber), description(errorDescription)
    {
    }
    explicit VbError(int errorNumber) : VbError(errorNumber, DescriptionOf(errorNumber)) {}

    static QString DescriptionOf(int errorNumber)
    {
        switch (errorNumber) {
        case 5: return QStringLiteral("Appel de procédure ou argument incorrect");
        case 52: return QStringLiteral("Nom ou numéro de fichier incorrect");
        case 53: return QStringLiteral("Fichier introuvable");
        case 57: return QStringLiteral("Erreur d'entrée/sortie de périphérique");
        case 61: return QStringLiteral("Disque plein");
        case 70: return QStringLiteral("Permission refusée");
        case 75: return QStringLiteral("Erreur d'accès au chemin/fichier");
        case 76: return QStringLiteral("Chemin d'accès introuvable");
        default: return QStringLiteral("Erreur définie par l'application ou par l'objet");
        }
    }
};
