#pragma once
// A small shop whose every report figure is worked out by hand in the comments below.
//
// Goods (stock set after the sales, so the stock trigger does not blur it):
//   g1 6901 可乐  饮料 cost 2 price 3 stock 10      g4 6904 赠品   赠品 cost 0 price 0 stock 5
//   g2 6902 薯片  零食 cost 4 price 6 stock 2       g5 6905 缺货   饮料 cost 1 price 2 stock 0
//   g3 6903 旧货  零食 retired, stock 50            g6 6906 负库存 饮料 cost 1 price 2 stock -3
// Salespersons 1 小王, 2 小李 (no totals yet). Members: three valid, one invalid.
// Suppliers 1 甲商行, 2 乙批发; stock-in: g2 from 甲, g6 from 乙, g4 from 甲 then from 乙.
//
// Orders (money / cost; lines; the line of O0 is inserted between the lines of O1 and O2):
//   O0 60304235959 '2016-03-04 23:59:59' 收银员       50 / 30  6999 (goods 999, gone) x1 50
//   O1 60305090000 '2016-03-05'          收银员 小王  12 / 8   6901 x2 6, 6902 x1 6, card C1
//   O2 60305100000 '2016-03-05 10:00:00' 店长          3 / 2   6901 x1 3
//   O3 60305110000 '2016-03-05'          收银员 小王  -3 / -2  6901 x-1 -3 (a refund)
//   O4 60331120000 '2016-03-31'          店长   小李  12 / 8   6902 x2 12
//   O5 60401080000 '2016-04-01 08:00:00' 收银员        12 / 8   6901 x4 12
//   O6 51231230000 '2015-12-31 23:00:00' 店长          3 / 2   6901 x1 3
//   O7 60601090000 '2016-06-01'          店长          10 / 6   6902 x1 5, 6901 x1 5 (a tie)
//
// 2016-03-05: money 12, profit 4, quantity 3; 收银员 alone: 9, 3, 2.
// March 2016: days 03-04 50/20, 03-05 12/4, 03-31 12/4; totals 74 / 28, quantity 6;
//   收银员 alone 59 / 23, quantity 3. Ranking: 6999 50 (x1), 6902 18 (x3), 6901 6 (x2).
// 2016: months 03 74/46/28, 04 12/8/4, 06 10/6/4; 96 money, 36 profit, 7 orders, quantity 12.

#include "testshop.h"

using namespace Qt::StringLiterals;

struct ReportShop {
    struct Line {
        qint64 goodsId;
        QString barcode;
        double qty;
        double subtotal;
    };

    static void addLines(TestShop &shop, const QString &id, const QList<Line> &lines)
    {
        for (const Line &l : lines)
            shop.exec(u"insert into order_detail(order_id,barcode,amount,subtotal,goods_id) values(:o,:b,:a,:s,:g)"_s,
                      {{u"o"_s, id}, {u"b"_s, l.barcode}, {u"a"_s, l.qty}, {u"s"_s, l.subtotal}, {u"g"_s, l.goodsId}});
    }
    static void addOrder(TestShop &shop, const QString &id, const QString &date, const QString &seller, int salesId,
                         double money, double cost, const QString &card = {})
    {
        shop.exec(u"insert into orderlist(order_id,card_id,total_cost,total_money,seller,sales_id,order_date) "
                  "values(:o,:c,:cost,:t,:s,:sid,:d)"_s,
                  {{u"o"_s, id}, {u"c"_s, card}, {u"cost"_s, cost}, {u"t"_s, money}, {u"s"_s, seller},
                   {u"sid"_s, salesId}, {u"d"_s, date}});
    }
    static qint64 goods(TestShop &shop, const QString &barcode, const QString &name, const QString &cls, double cost,
                        double price, const QString &goodsNo, const QString &guige = {})
    {
        const qint64 id = shop.addGoods(barcode, name, price, cost, 0, 0, goodsNo);
        shop.exec(u"update goods set class_name=:c, guige=:g where goods_id=:id"_s,
                  {{u"c"_s, cls}, {u"g"_s, guige}, {u"id"_s, id}});
        return id;
    }

    qint64 g1 = 0, g2 = 0, g3 = 0, g4 = 0, g5 = 0, g6 = 0;

    explicit ReportShop(TestShop &shop)
    {
        Transaction t(shop.store());  // one write to disk instead of one per row
        g1 = goods(shop, u"6901"_s, u"可乐"_s, u"饮料"_s, 2, 3, u"A01"_s, u"500ml"_s);
        g2 = goods(shop, u"6902"_s, u"薯片"_s, u"零食"_s, 4, 6, u"A02"_s, u"70g"_s);
        g3 = goods(shop, u"6903"_s, u"旧货"_s, u"零食"_s, 1, 2, u"A03"_s);
        g4 = goods(shop, u"6904"_s, u"赠品"_s, u"赠品"_s, 0, 0, u"A04"_s);
        g5 = goods(shop, u"6905"_s, u"缺货"_s, u"饮料"_s, 1, 2, u"A05"_s);
        g6 = goods(shop, u"6906"_s, u"负库存"_s, u"饮料"_s, 1, 2, u"A06"_s);
        shop.exec(u"insert into sales(sales_no,sales_name,amount) values('S01','小王',NULL),('S02','小李',NULL)"_s);
        shop.exec(u"insert into member(card_id,name,status) values('C1','甲',-1),('C2','乙',-1),('C3','丙',-1),('C4','丁',0)"_s);
        shop.exec(u"insert into supplier(sup_id,sup_name) values(1,'甲商行'),(2,'乙批发')"_s);
        shop.exec(u"insert into goodsIn(goods_id,pifa_id) values(:g2,1),(:g6,2),(:g4,1),(:g4,2)"_s,
                  {{u"g2"_s, g2}, {u"g6"_s, g6}, {u"g4"_s, g4}});

        addLines(shop, u"60305090000"_s, {{g1, u"6901"_s, 2, 6}});
        addLines(shop, u"60304235959"_s, {{999, u"6999"_s, 1, 50}});  // an earlier day's line in between
        addLines(shop, u"60305090000"_s, {{g2, u"6902"_s, 1, 6}});
        addLines(shop, u"60305100000"_s, {{g1, u"6901"_s, 1, 3}});
        addLines(shop, u"60305110000"_s, {{g1, u"6901"_s, -1, -3}});
        addLines(shop, u"60331120000"_s, {{g2, u"6902"_s, 2, 12}});
        addLines(shop, u"60401080000"_s, {{g1, u"6901"_s, 4, 12}});
        addLines(shop, u"51231230000"_s, {{g1, u"6901"_s, 1, 3}});
        addLines(shop, u"60601090000"_s, {{g2, u"6902"_s, 1, 5}, {g1, u"6901"_s, 1, 5}});
        addOrder(shop, u"60304235959"_s, u"2016-03-04 23:59:59"_s, u"收银员"_s, -1, 50, 30);
        addOrder(shop, u"60305090000"_s, u"2016-03-05"_s, u"收银员"_s, 1, 12, 8, u"C1"_s);
        addOrder(shop, u"60305100000"_s, u"2016-03-05 10:00:00"_s, u"店长"_s, -1, 3, 2);
        addOrder(shop, u"60305110000"_s, u"2016-03-05"_s, u"收银员"_s, 1, -3, -2);
        addOrder(shop, u"60331120000"_s, u"2016-03-31"_s, u"店长"_s, 2, 12, 8);
        addOrder(shop, u"60401080000"_s, u"2016-04-01 08:00:00"_s, u"收银员"_s, -1, 12, 8);
        addOrder(shop, u"51231230000"_s, u"2015-12-31 23:00:00"_s, u"店长"_s, -1, 3, 2);
        addOrder(shop, u"60601090000"_s, u"2016-06-01"_s, u"店长"_s, -1, 10, 6);

        const QList<std::pair<qint64, double>> stock{{g1, 10}, {g2, 2}, {g3, 50}, {g4, 5}, {g5, 0}, {g6, -3}};
        for (const auto &[id, amount] : stock)
            shop.exec(u"update goods set amount=:a where goods_id=:id"_s, {{u"a"_s, amount}, {u"id"_s, id}});
        shop.exec(u"update goods set hide=-1 where goods_id=:id"_s, {{u"id"_s, g3}});
        if (!t.commit())
            qFatal("cannot write the report shop");
    }
};
