#pragma once
// Where the shared database is, written as the application server takes it:
//   sqlite:PATH
//   postgresql://USER:PASSWORD@HOST:PORT/DB
// and, for installations on those engines (their Qt drivers must be installed):
//   oracle://USER:PASSWORD@HOST:PORT/SERVICE
//   interbase://USER:PASSWORD@HOST:PORT/PATH
// User and password may be percent-encoded. PostgreSQL takes "?schema=NAME": the schema to
// work in (a plain identifier, read in lower case). This is the one reader of database URLs:
// the host's shared connection and the application server both use it.

#include "framework/db/sql_dialect.h"

#include <QString>

struct TDbUrl {
    TSqlDialect dialect = TSqlDialect::SQLite;
    QString path;  // SQLite file
    QString user, password, host, database;
    int port = 0;
    QString schema;  // PostgreSQL only; empty: the server's default search path

    // EDatabaseError with a Portuguese text when the URL is malformed.
    static TDbUrl Parse(const QString& url);
    // The URL without the password, for messages.
    QString Display() const;
    // Name of the Qt SQL driver for the dialect ("QSQLITE", "QPSQL", "QOCI", "QIBASE").
    QString DriverName() const;
};
